// PlugHost's script language (see docs/decisions/plug.md): one command per line, words
// separated by blanks, "quoted words" with \" \\ \r \n \t \uXXXX escapes (a character outside
// the basic plane as its surrogate pair, \uD83D\uDE00), # comments,
// ${NAME} replaced by the values given with --var, and repeat N ... end blocks.
// Parsing is portable; PlugHost_win32.cpp runs the commands.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rz {

struct TScriptLine {
  int Number = 0;
  std::string Command;
  std::vector<std::string> Args;  // UTF-8
};

// False with "line N: ..." when a line cannot be read or the blocks do not match.
bool ParseScript(const std::string& Text, const std::map<std::string, std::string>& Vars,
                 std::vector<TScriptLine>& Out, std::string& Error);
// A page text for the script's output, in UTF-8: CR, LF, tab and backslash as escapes, every
// other character (those outside the basic plane too) as itself.
std::string EscapeForPrint(std::u16string_view Text);

}  // namespace rz
