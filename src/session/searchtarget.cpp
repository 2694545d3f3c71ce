// SPDX-License-Identifier: Apache-2.0
// Reading the operator's search targets.

#include "searchtarget.h"

#include "ipv4.h"

#include <algorithm>

namespace lv {

namespace {

std::optional<std::uint32_t> addressOf(const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    const std::optional<Ipv4> ip = Ipv4::fromText(std::string_view(latin1.constData(), std::size_t(latin1.size())));
    if (!ip || QString::fromLatin1(latin1) != text)
        return std::nullopt;
    return ip->value();
}

QString formsHint()
{
    return QStringLiteral("255.255.255.255, an address (10.20.0.17), a range (10.20.0.10-10.20.0.99) or a "
                          "network (10.20.0.0/24)");
}

} // namespace

QString SearchTarget::kindName() const
{
    switch (kind) {
    case Kind::Broadcast:
        return QStringLiteral("broadcast");
    case Kind::Address:
        return (first & 0xFFu) == 0xFFu ? QStringLiteral("directed broadcast") : QStringLiteral("address");
    case Kind::Range:
        return QStringLiteral("range");
    case Kind::Network:
        return QStringLiteral("network");
    }
    return {};
}

std::optional<SearchTarget> parseSearchTarget(const QString& spec, QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<SearchTarget> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    SearchTarget target;
    target.text = spec.trimmed();
    const QString& text = target.text;
    if (const qsizetype dash = text.indexOf(QLatin1Char('-')); dash >= 0) {
        const std::optional<std::uint32_t> first = addressOf(text.left(dash));
        const std::optional<std::uint32_t> last = addressOf(text.mid(dash + 1));
        if (!first || !last)
            return fail(QStringLiteral("\"%1\" is no range of IPv4 addresses (FIRST-LAST, as 10.20.0.10-10.20.0.99)")
                            .arg(text));
        if (*last < *first)
            return fail(QStringLiteral("the range \"%1\" ends before it starts").arg(text));
        target.kind = SearchTarget::Kind::Range;
        target.first = *first;
        target.last = *last;
        return target;
    }
    if (const qsizetype slash = text.indexOf(QLatin1Char('/')); slash >= 0) {
        const std::optional<std::uint32_t> base = addressOf(text.left(slash));
        const QString bitsText = text.mid(slash + 1);
        bool number = false;
        const int bits = bitsText.toInt(&number);
        const bool digits = !bitsText.isEmpty() && bitsText.size() <= 2 &&
                            std::all_of(bitsText.begin(), bitsText.end(), [](QChar c) { return c.isDigit(); });
        if (!base || !number || !digits || bits > 32)
            return fail(
                QStringLiteral("\"%1\" is no IPv4 network (ADDRESS/BITS, as 10.20.0.0/24, BITS 0 to 32)").arg(text));
        const std::uint32_t mask = bits == 0 ? 0u : 0xFFFFFFFFu << (32 - bits);
        const std::uint32_t network = *base & mask;
        const std::uint32_t broadcast = network | ~mask;
        target.kind = SearchTarget::Kind::Network;
        // Every host address: not the network's own address nor its broadcast, except in a /31 or /32,
        // whose every address is a host's.
        target.first = bits >= 31 ? network : network + 1;
        target.last = bits >= 31 ? broadcast : broadcast - 1;
        return target;
    }
    const std::optional<std::uint32_t> address = addressOf(text);
    if (!address)
        return fail(QStringLiteral("\"%1\" is no search target: give %2").arg(text, formsHint()));
    target.kind = *address == 0xFFFFFFFFu ? SearchTarget::Kind::Broadcast : SearchTarget::Kind::Address;
    if (*address == 0)
        return fail(QStringLiteral("0.0.0.0 is no search target: give %1").arg(formsHint()));
    target.first = target.last = *address;
    return target;
}

std::optional<std::vector<SearchTarget>> parseSearchTargetLines(const QString& text, const QString& origin,
                                                                QString* error)
{
    std::vector<SearchTarget> targets;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (const qsizetype hash = line.indexOf(QLatin1Char('#')); hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QString why;
        std::optional<SearchTarget> target = parseSearchTarget(line, &why);
        if (!target) {
            if (error)
                *error = QStringLiteral("%1, line %2: %3").arg(origin).arg(i + 1).arg(why);
            return std::nullopt;
        }
        targets.push_back(std::move(*target));
    }
    return targets;
}

std::uint64_t probeCount(const std::vector<SearchTarget>& targets)
{
    std::uint64_t probes = 0;
    for (const SearchTarget& target : targets)
        probes += target.addresses();
    return probes;
}

std::optional<QString> sweepRefusal(const std::vector<SearchTarget>& targets, std::uint64_t limit)
{
    std::uint64_t swept = 0;
    for (const SearchTarget& target : targets)
        if (target.swept())
            swept += target.addresses();
    if (swept <= limit)
        return std::nullopt;
    return QStringLiteral("the targets sweep %1 addresses, more than the %2 allowed").arg(swept).arg(limit);
}

QStringList targetTexts(const std::vector<SearchTarget>& targets)
{
    QStringList out;
    for (const SearchTarget& target : targets)
        out << target.text;
    return out;
}

} // namespace lv
