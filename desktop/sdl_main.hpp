#pragma once
// Start-up, the main loop and the stop.
int sdl_main(int argc, char** argv);
