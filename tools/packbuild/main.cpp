// Writes the asset pack from the sources in assets/ and the generators of
// this folder: qar_packbuild ASSETS_DIR OUT.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/packbuild/Pack.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qar_packbuild ASSETS_DIR OUT\n";
        return 2;
    }
    try {
        packbuild::Pack pack;
        const packbuild::Sources src{argv[1]};
        packbuild::build_levels(pack, src);
        packbuild::build_sounds(pack, src);
        packbuild::build_textures(pack, src);
        packbuild::build_meshes(pack, src);
        packbuild::build_hub_scene(pack, src);
        packbuild::build_fonts(pack, src);
        packbuild::build_images(pack, src);
        packbuild::build_shaders(pack, src);
        const packbuild::Bytes bytes = pack.assemble();

        // Written whole: a temporary file beside the output, then a rename.
        const std::string out = argv[2];
        const std::string tmp = out + ".tmp";
        {
            std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            if (!file) throw std::runtime_error("cannot write " + tmp);
        }
        if (std::rename(tmp.c_str(), out.c_str()) != 0) throw std::runtime_error("cannot rename " + tmp);
        std::cout << "asset pack: " << bytes.size() << " bytes\n";
    } catch (const std::exception& e) {
        std::cerr << "qar_packbuild: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
