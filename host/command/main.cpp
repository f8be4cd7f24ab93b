/*
 * Hands the arguments to vh::command::Main and returns its result as the exit status.
 */
#include "command/commands.h"

int main(int argc, char** argv) {
  return vh::command::Main(argc, argv);
}
