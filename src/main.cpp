#include <string>
#include <vector>

#include "driver/run.h"

// Hands the arguments to the driver and returns its exit status.
int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return farwatcher::driver::RunOnHost(arguments);
}
