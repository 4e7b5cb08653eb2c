// qartool verify MAP REPLAY: plays a replay on a map file as the game's
// proof check does and prints the verdict. Exit status 0 when the replay
// proves its claim, 1 when it does not, 2 when a file cannot be read.
#include <iostream>

#include "engine/VerifyReplay.hpp"
#include "qartool.hpp"

namespace {

qartool::Registration reg{"verify", "verify MAP REPLAY", [](const std::vector<std::string>& args) {
                              if (args.size() != 2) {
                                  std::cerr << "usage: qartool verify MAP REPLAY\n";
                                  return 2;
                              }
                              return qar::verify_files(args[0], args[1], std::cout);
                          }};

}  // namespace
