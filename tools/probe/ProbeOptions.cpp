#include "ProbeOptions.h"

#include <QRegularExpression>

namespace {

// A probe longer than a day is a typo, not a measurement.
constexpr double kMaxSeconds = 86400;
constexpr int kMaxFrames = 100000000;

} // namespace

QString probeUsage()
{
    return QStringLiteral("usage: ocellane-probe [--frames N] [--seconds S] [--size WxH] URL\n"
                          "       ocellane-probe --discover [HOST[:PORT]]\n"
                          "       ocellane-probe --onvif http://user:password@HOST[:PORT]");
}

std::optional<ProbeOptions> parseProbeArguments(const QStringList &args, QString *error)
{
    ProbeOptions options;
    bool streamOption = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--discover") || arg == QLatin1String("--onvif")) {
            if (options.mode != ProbeMode::Stream) {
                *error = QStringLiteral("--discover and --onvif go alone");
                return std::nullopt;
            }
            options.mode = arg == QLatin1String("--discover") ? ProbeMode::Discover : ProbeMode::Onvif;
            continue;
        }
        const bool takesValue = arg == QLatin1String("--frames") || arg == QLatin1String("--seconds")
                                || arg == QLatin1String("--size");
        if (takesValue) {
            streamOption = true;
            if (i + 1 >= args.size()) {
                *error = arg + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            const QString value = args.at(++i);
            bool ok = false;
            if (arg == QLatin1String("--frames")) {
                options.frames = value.toInt(&ok);
                ok = ok && options.frames > 0 && options.frames <= kMaxFrames;
            } else if (arg == QLatin1String("--seconds")) {
                options.seconds = value.toDouble(&ok);
                ok = ok && options.seconds > 0 && options.seconds <= kMaxSeconds;
            } else {
                static const QRegularExpression wxh(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
                const auto m = wxh.match(value);
                options.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
                ok = m.hasMatch() && !options.size.isEmpty();
            }
            if (!ok) {
                *error = QStringLiteral("bad value for %1: %2").arg(arg, value);
                return std::nullopt;
            }
        } else if (arg.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        } else if (options.url.isNull()) {
            options.url = arg;
        } else {
            *error = QStringLiteral("more than one address");
            return std::nullopt;
        }
    }
    if (options.mode != ProbeMode::Stream && streamOption) {
        *error = QStringLiteral("--frames, --seconds and --size are for a stream");
        return std::nullopt;
    }
    if (options.mode == ProbeMode::Discover)
        return options;
    if (options.url.trimmed().isEmpty()) {
        *error = QStringLiteral("no address");
        return std::nullopt;
    }
    return options;
}
