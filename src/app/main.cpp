#include <cstdio>

#include "app/driver.h"

int main(int argc, char** argv) {
  kalvero::HostFileSystem files;
  kalvero::FileSink standard_output(stdout, false);
  kalvero::FileSink standard_error(stderr, false);
  return kalvero::run_program(argc, argv, files, standard_output, standard_error);
}
