/*
 * Runs the stages in order over one Run that carries their results forward; output is passed only
 * to the last stage.
 */
#include "filter/Decryptor.h"
#include "filter/Run.h"

namespace ornavel::pgp {

bool Decryptor::decrypt(io::InputStream& input, io::OutputStream& output) const {
  Run run;
  if (!recognise(input, run)) return false;
  if (!chooseKey(run)) return false;
  if (!unpack(run)) return false;
  rebuildBody(run);
  if (!run.signatures.empty() && !buildSignedResult(run)) return false;
  writeResult(run, output);
  return true;
}

}  // namespace ornavel::pgp
