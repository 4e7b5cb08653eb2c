/*
 * Runs start-up and the main loop inside system::run_guarded.
 */
#include "desktop/sdl_main.hpp"
#include "shell/system.hpp"

int main(int argc, char** argv) {
    return qar::system::run_guarded([&] {
        sdl_main(argc, argv);
        return 0;
    });
}
