/*
 * An immutable-by-interface record of three strings, moved in at construction and exposed only
 * through const accessors. The accessors return references into the object, so a caller that needs
 * a string for longer than the object lives must copy it.
 */
#pragma once

#include <string>

namespace ornavel::pgp::activation {

// Describes a form in which a content handler can deliver its data.
class ActivationDataFlavor final {
 public:
  ActivationDataFlavor(std::string representationClass, std::string mimeType,
                       std::string humanPresentableName)
      : m_representationClass(std::move(representationClass)),
        m_mimeType(std::move(mimeType)),
        m_humanPresentableName(std::move(humanPresentableName)) {}

  const std::string& getRepresentationClass() const { return m_representationClass; }
  const std::string& getMimeType() const { return m_mimeType; }
  const std::string& getHumanPresentableName() const { return m_humanPresentableName; }

 private:
  std::string m_representationClass;
  std::string m_mimeType;
  std::string m_humanPresentableName;
};

}  // namespace ornavel::pgp::activation
