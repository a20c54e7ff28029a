#include <csignal>

#include "filter/Decryptor.h"

int main(int argc, char** argv) {
  // A reader that goes away must show up as a failed write, not kill the process silently.
  std::signal(SIGPIPE, SIG_IGN);
  return ornavel::pgp::Decryptor::main(argc, argv);
}
