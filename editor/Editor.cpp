#include "editor/Editor.hpp"
