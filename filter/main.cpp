#include <csignal>
#include <cstdlib>

#include "filter/Decryptor.h"

int main(int argc, char** argv) {
  // Botan's locked-memory pool costs more at start-up (mmap, mlock and guard pages, 5 to 10 ms)
  // than the whole decryption of a small message, for the few hundred octets of key material
  // held at once; secure_vector still wipes them when freed. Botan reads the variable when it
  // first allocates secret memory, which nothing has done before main.
  setenv("BOTAN_MLOCK_POOL_SIZE", "0", 1);
  // Botan's RSA runs the two CRT halves on its thread pool, which otherwise starts one thread per
  // processor (and tears them down at exit) for a single private-key operation.
  setenv("BOTAN_THREAD_POOL_SIZE", "1", 1);
  // A reader that goes away must show up as a failed write, not kill the process silently.
  std::signal(SIGPIPE, SIG_IGN);
  return ornavel::pgp::Decryptor::main(argc, argv);
}
