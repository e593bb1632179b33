#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// The contents of gzip-compressed data, when they take at most limit bytes;
// nullopt for data that is not gzip, is damaged, or would grow past limit.
std::optional<QByteArray> Gunzip(QByteArrayView data, qint64 limit);
// The same for a bare zlib stream (PNG's compressed chunks).
std::optional<QByteArray> InflateZlib(QByteArrayView data, qint64 limit);
