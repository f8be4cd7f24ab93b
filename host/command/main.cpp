#include "command/commands.h"

int main(int argc, char** argv) {
  return vh::command::Run(argc, argv);
}
