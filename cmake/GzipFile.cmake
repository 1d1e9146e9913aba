# cmake -DGZIP=<gzip> -DINPUT=<file> -DOUTPUT=<file.gz> -P GzipFile.cmake
# Compresses INPUT into OUTPUT at the highest level and without the file's name and time in the
# header, so the same input always gives the same bytes (reproducible packages).
execute_process(COMMAND "${GZIP}" -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}.tmp"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${result}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
