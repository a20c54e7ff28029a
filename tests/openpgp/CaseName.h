#pragma once

#include <string>

#include <gtest/gtest.h>

namespace ornavel::pgp::test {

// Names a parameterised case after its `name` member.
struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& param) const {
    return param.param.name;
  }
};

}  // namespace ornavel::pgp::test
