// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Bytes meet characters here and nowhere else. In a Windows-1252 text each
// byte is its Windows-1252 character (the unassigned positions are the C1
// controls of the same value), so every byte survives a trip through a widget
// or the desktop clipboard. A UTF-8 text's bytes are already the UTF-8 that
// Scintilla holds, and pass unchanged, bytes of no character included.

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace varnel {

QString BytesToQString(std::string_view bytes, TTextEncoding encoding = TTextEncoding::Windows1252);
// The UTF-8 of BytesToQString's characters, handed to `write` a piece at a
// time, without the characters' UTF-16 in between: a page's text is never
// held whole a second time. Stops, giving false, as soon as `write` does.
bool ForEachUtf8Piece(std::string_view bytes, TTextEncoding encoding,
                      const std::function<bool(std::string_view)>& write);
// Characters Windows-1252 cannot hold become "?".
std::string QStringToBytes(const QString& text);
// True when Windows-1252 holds every character of the text.
bool Cp1252Holds(const QString& text);

// The UTF-8 that Scintilla holds for a text's bytes, and back.
void AppendShown(std::string& out, std::string_view bytes, TTextEncoding encoding);
// Room enough for the UTF-8 of the bytes, and that UTF-8 written there; the
// end of what was written is returned.
size_t ShownBound(std::string_view bytes, TTextEncoding encoding);
char* CopyShown(char* out, std::string_view bytes, TTextEncoding encoding);
std::string ShownToBytes(std::string_view shown, TTextEncoding encoding);
// How many bytes Scintilla holds for the text's bytes.
size_t ShownSize(std::string_view bytes, TTextEncoding encoding);
// How many bytes Scintilla holds for one byte of the text.
unsigned ShownLength(unsigned char byte, TTextEncoding encoding);

}  // namespace varnel
