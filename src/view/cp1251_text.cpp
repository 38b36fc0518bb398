/*
 * Converts between code page bytes and QString by way of UTF-8, using the model's codec.
 */
#include "view/cp1251_text.h"

#include "model/codec.h"

QString from_cp1251(std::string_view bytes) {
    const std::string utf8 = cp1251_to_utf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_cp1251(const QString& text) {
    return utf8_to_cp1251(text.toStdString());
}
