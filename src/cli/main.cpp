// k7rev: the command-line tool on the show core.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliApp.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return k7::cli::RunK7Rev(args, std::cout, std::cerr);
}
