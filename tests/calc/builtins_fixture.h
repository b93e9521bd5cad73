#pragma once
// An evaluator with the function library over fixed outside sources: the
// clock reads 2014-08-05 10:00:00.250, the random source answers a scripted
// sequence, and the system code page is 1252 unless a test sets another.
#include "calc/evalcase.h"
#include "calc/myexp.h"
#include "calc/services.h"

#include "platform/codepage/codepage.h"
#include "platform/rtl/formatsettings.h"

#include <gtest/gtest.h>
#include <deque>
#include <memory>

namespace builtintest {

using evaltest::err;
using evaltest::q;
using evaltest::str;
using evaltest::val;
using var::Variant;

inline Variant ansi(const char* utf8) { return Variant::fromString(QString::fromUtf8(utf8), var::varString); }
inline Variant date(double d) { return Variant::fromDate(d); }

class BuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::FormatSettings::reset();
        codepage::setSystemCodePage(1252);
        calc::Services s = calc::Services::defaults();
        s.now = [] { return QDateTime(QDate(2014, 8, 5), QTime(10, 0, 0, 250)); };
        s.random = [this] {
            if (randoms.empty())
                return 0.0;
            const double r = randoms.front();
            randoms.pop_front();
            return r;
        };
        s.getUrl = [](const QString&) -> calc::UrlContent { return {false, {}, "no network in this test"}; };
        s.beep = [this] { ++beeps; };
        services = std::make_unique<calc::ScopedServices>(std::move(s));
    }
    void TearDown() override {
        services.reset();
        codepage::resetSystemCodePage();
        rtl::FormatSettings::reset();
    }
    void run(const std::vector<evaltest::Case>& cases) { evaltest::run(parser, cases); }

    std::deque<double> randoms;
    int beeps = 0;
    std::unique_ptr<calc::ScopedServices> services;
    TParser parser;
};

} // namespace builtintest
