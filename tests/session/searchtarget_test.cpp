// SPDX-License-Identifier: Apache-2.0
// Reading search targets: every form, the addresses each sweeps, and what is refused.

#include "searchtarget.h"

#include <gtest/gtest.h>

namespace {

using Kind = lv::SearchTarget::Kind;

struct TargetCase {
    const char* spec;
    Kind kind;
    const char* first; // empty: refused, and `why` is part of the message
    const char* last;
    std::uint64_t addresses;
    const char* why;
};

class SearchTargetForms : public ::testing::TestWithParam<TargetCase> {};

std::uint32_t ip(const char* text)
{
    QString why;
    const auto target = lv::parseSearchTarget(QLatin1String(text), &why);
    return target ? target->first : 0;
}

TEST_P(SearchTargetForms, ReadAsWritten)
{
    const TargetCase& c = GetParam();
    QString why;
    const std::optional<lv::SearchTarget> target = lv::parseSearchTarget(QLatin1String(c.spec), &why);
    if (*c.first == '\0') {
        ASSERT_FALSE(target) << c.spec;
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
        return;
    }
    ASSERT_TRUE(target) << why.toStdString();
    EXPECT_EQ(target->kind, c.kind);
    EXPECT_EQ(target->first, ip(c.first));
    EXPECT_EQ(target->last, ip(c.last));
    EXPECT_EQ(target->addresses(), c.addresses);
    EXPECT_EQ(target->swept(), c.kind == Kind::Range || c.kind == Kind::Network);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SearchTargetForms,
    ::testing::Values(TargetCase{"255.255.255.255", Kind::Broadcast, "255.255.255.255", "255.255.255.255", 1, ""},
                      TargetCase{" 10.20.0.255 ", Kind::Address, "10.20.0.255", "10.20.0.255", 1, ""},
                      TargetCase{"10.20.0.10-10.20.0.99", Kind::Range, "10.20.0.10", "10.20.0.99", 90, ""},
                      TargetCase{"10.20.0.7-10.20.0.7", Kind::Range, "10.20.0.7", "10.20.0.7", 1, ""},
                      TargetCase{"10.20.0.0/24", Kind::Network, "10.20.0.1", "10.20.0.254", 254, ""},
                      TargetCase{"10.20.7.9/16", Kind::Network, "10.20.0.1", "10.20.255.254", 65534, ""},
                      TargetCase{"10.20.0.6/31", Kind::Network, "10.20.0.6", "10.20.0.7", 2, ""},
                      TargetCase{"10.20.0.6/32", Kind::Network, "10.20.0.6", "10.20.0.6", 1, ""},
                      TargetCase{"10.20.0.99-10.20.0.10", Kind::Range, "", "", 0, "ends before it starts"},
                      TargetCase{"10.20.0.0/33", Kind::Network, "", "", 0, "no IPv4 network"},
                      TargetCase{"10.20.0.0/", Kind::Network, "", "", 0, "no IPv4 network"},
                      TargetCase{"10.20.0.0/+8", Kind::Network, "", "", 0, "no IPv4 network"},
                      TargetCase{"10.20.0-10.20.0.9", Kind::Range, "", "", 0, "no range"},
                      TargetCase{"010.20.0.1", Kind::Address, "", "", 0, "no search target"},
                      TargetCase{"device.local", Kind::Address, "", "", 0, "no search target"},
                      TargetCase{"0.0.0.0", Kind::Address, "", "", 0, "no search target"}));

TEST(SearchTargetLines, SkipCommentsAndNameTheBadLine)
{
    QString why;
    const auto targets = lv::parseSearchTargetLines(
        QStringLiteral("# far plant\n10.20.0.0/24  # hall A\n\n  \n10.30.0.5\r\n"), QStringLiteral("t.txt"), &why);
    ASSERT_TRUE(targets) << why.toStdString();
    EXPECT_EQ(lv::targetTexts(*targets), (QStringList{QStringLiteral("10.20.0.0/24"), QStringLiteral("10.30.0.5")}));
    EXPECT_EQ(lv::probeCount(*targets), 255u);
    EXPECT_FALSE(lv::parseSearchTargetLines(QStringLiteral("10.0.0.1\n\nhall-b\n"), QStringLiteral("t.txt"), &why));
    EXPECT_TRUE(why.startsWith(QLatin1String("t.txt, line 3: "))) << why.toStdString();
}

TEST(SearchTargetLimit, CountsSweptAddressesOnly)
{
    QString why;
    std::vector<lv::SearchTarget> targets{*lv::parseSearchTarget(QStringLiteral("10.1.0.0/16"), &why),
                                          *lv::parseSearchTarget(QStringLiteral("10.2.0.1-10.2.0.2"), &why),
                                          *lv::parseSearchTarget(QStringLiteral("10.3.0.255"), &why)};
    EXPECT_FALSE(lv::sweepRefusal(targets, 65536));
    EXPECT_TRUE(lv::sweepRefusal(targets, 65535));
}

} // namespace
