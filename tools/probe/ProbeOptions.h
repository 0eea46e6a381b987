#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// ocellane-probe [--frames N] [--seconds S] [--size WxH] URL
// ocellane-probe --discover [HOST[:PORT]]
// ocellane-probe --onvif http://user:password@HOST[:PORT]
enum class ProbeMode { Stream, Discover, Onvif };

struct ProbeOptions
{
    ProbeMode mode = ProbeMode::Stream;
    int frames = 10;
    double seconds = 10;
    QSize size;  // invalid: decode full size
    QString url;  // for --discover, the one host to ask (empty: multicast)
};

QString probeUsage();

// The options after the program name; nullopt and *error on bad usage.
std::optional<ProbeOptions> parseProbeArguments(const QStringList &args, QString *error);
