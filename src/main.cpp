#include <string>

#include "driver/run.h"

// Hands the argument text to the driver and returns its exit status.
int main(int argc, char** argv) {
  std::string arguments;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments += ' ';
    arguments += argv[i];
  }
  return farwatcher::driver::RunOnHost(arguments);
}
