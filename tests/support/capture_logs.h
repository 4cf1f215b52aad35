// Collects what the code under test writes to standard output and standard error.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace velko::testing {

struct CapturedLogs {
    std::string out;
    std::string err;
};

template <class Fn>
CapturedLogs capture_logs(Fn&& fn) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    fn();
    CapturedLogs logs;
    logs.out = ::testing::internal::GetCapturedStdout();
    logs.err = ::testing::internal::GetCapturedStderr();
    return logs;
}

}  // namespace velko::testing
