/*
 * Passes the command line to Execute, whose result becomes the exit status.
 */
#include "cmd/commands.h"

int main(int argc, char** argv) {
  return zorvan::cmd::Execute(argc, argv);
}
