# Run by CPack on the staging directory of each package, after the installation into it and
# before the package is made (CPACK_PRE_BUILD_SCRIPTS): every directory gets mode 0755.
# CMake creates the directories on the way to an installed file (usr/share/doc/farwatcher/ and
# the like) with the umask of the build applied, so under umask 077 they would be 0700 in the
# package and their files out of every user's reach. The files have their modes from the
# install rules.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}"
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
