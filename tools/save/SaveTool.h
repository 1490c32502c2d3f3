// tilvo-save: the save files for people.
//   dump FILE               the record tree as indented JSON (credentials masked)
//   decrypt FILE OUT        the raw MS-NRBF payload
//   encrypt IN OUT          the reverse (IN must hold a save tree)
//   create local|remote OUT a fresh default tree, how support resets a damaged save
//   --key HEX               another AES key than the build's (32 hex digits)
// Exit codes: 0 done, 1 the file could not be read, decrypted, parsed or written, 2 bad usage.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tilvo {

class SaveTool {
public:
    static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

}  // namespace tilvo
