#pragma once
// The map's texts are Windows-1251 bytes (model/codec.h); Qt's widgets and painters take
// QString. These two are the one crossing between them, for the view and the windows alike.

#include <QString>

#include <string>
#include <string_view>

// The text that Windows-1251 `bytes` show: every byte has its character.
QString from_cp1251(std::string_view bytes);

// `text` as Windows-1251 bytes; a character the code page lacks becomes '?' (utf8_to_cp1251).
std::string to_cp1251(const QString& text);
