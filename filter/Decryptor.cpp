#include "filter/Decryptor.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "activation/CommandMap.h"
#include "filter/Run.h"
#include "io/Exception.h"
#include "io/FileStreams.h"
#include "mime/MessagingException.h"

namespace ornavel::pgp {

// Class-wide values, set once before main runs, in this order; the registry comes last, as
// it consults `multipart`.
const bool Decryptor::WORKAROUND = true;
const mime::ContentType Decryptor::multipart("multipart", "*");
const mime::ContentType Decryptor::multipart_encrypted("multipart", "encrypted");
const mime::ContentType Decryptor::application_pgpencrypted("application", "pgp-encrypted");
const mime::ContentType Decryptor::application_octetstream("application", "octet-stream");
const bool Decryptor::kClassInitialised = Decryptor::initialiseClass();

bool Decryptor::initialiseClass() {
  if (WORKAROUND) activation::CommandMap::setDefaultCommandMap(std::make_unique<MyCommandMap>());
  return true;
}

namespace {

constexpr const char* kKeyRingFile = "/.gnupg/secring.gpg";

void writeLine(io::OutputStream& err, const std::string& text) {
  err.write(text);
  err.write("\n");
  err.flush();
}

// Written without allocating: memory has run out.
void writeOutOfMemory(io::OutputStream& out, io::OutputStream& err) {
  try {
    out.flush();
  } catch (...) {
  }
  static const char kLine[] = "OutOfMemoryError\n";
  try {
    err.write(reinterpret_cast<const uint8_t*>(kLine), sizeof kLine - 1);
    err.flush();
  } catch (...) {
  }
}

}  // namespace

std::string Decryptor::keyRingPath() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + kKeyRingFile;
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0') {
    return std::string(entry->pw_dir) + kKeyRingFile;
  }
  throw io::IOException("no home directory: HOME is not set and the user has no password entry");
}

Decryptor::Decryptor() : Decryptor(keyRingPath()) {}

Decryptor::Decryptor(const std::string& path) {
  io::FileInputStream file(path);
  try {
    skrc = std::make_unique<openpgp::PGPSecretKeyRingCollection>(file);
  } catch (...) {
    // The file is closed before the reading failure passes on; a failure to close replaces it.
    file.close();
    throw;
  }
  file.close();
}

int Decryptor::main(int /*argc*/, char** /*argv*/) {
  io::FdInputStream in(STDIN_FILENO);
  io::FdOutputStream out(STDOUT_FILENO);
  io::FdOutputStream err(STDERR_FILENO, 4096);
  return main(in, out, err);
}

int Decryptor::main(io::InputStream& in, io::OutputStream& out, io::OutputStream& err) {
  try {
    try {
      Decryptor decryptor;
      return decryptor.decrypt(in, out) ? 0 : 1;
    } catch (const io::Exception& failure) {
      // Whatever reached standard output before the failure stays there.
      try {
        out.flush();
      } catch (const io::Exception&) {
      }
      writeLine(err, failure.description());
    } catch (const std::bad_alloc&) {
      writeOutOfMemory(out, err);
    } catch (const std::length_error&) {
      // A size past what the address space can hold: memory exhaustion too.
      writeOutOfMemory(out, err);
    } catch (const std::exception& failure) {
      // Foreign failures are turned into ours where they arise; this is the last resort.
      try {
        out.flush();
      } catch (const io::Exception&) {
      }
      writeLine(err, std::string("InternalError: ") + failure.what());
    }
  } catch (const std::bad_alloc&) {
    writeOutOfMemory(out, err);
  } catch (...) {
    // Standard error itself failed: nothing is left to report to.
  }
  return 1;
}

}  // namespace ornavel::pgp
