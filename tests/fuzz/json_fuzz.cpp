// Any reply text given to the level service's JSON decoders either decodes
// or fails; a decoded object never reads past the text nor keeps a string
// longer than its limit, and the encoder's output for any string value
// decodes back to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "service/JSON.hpp"

namespace {

struct Row {
    std::string name;
    std::int32_t id = 0;
    bool flag = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    qar::fuzz::quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string name;
    std::int32_t id = 0;
    bool flag = false;
    qar::JSONObjectDecoder object;
    object.declare_string("name", &name);
    object.declare_int("id", &id);
    object.declare_bool("flag", &flag);
    object.set_optional("flag");
    const int used = object.parse(text.c_str());
    if (used < 0 || std::size_t(used) > std::strlen(text.c_str())) std::abort();
    if (name.size() > qar::json_default_max_bytes) std::abort();

    std::vector<Row> rows;
    qar::JSONListDecoder<Row> list;
    list.declare_string("name", &Row::name);
    list.declare_int("id", &Row::id);
    list.declare_bool("flag", &Row::flag);
    list.set_optional("flag");
    list.parse(text.c_str(), rows);

    // Encoding: a value without zero bytes comes back as it went in, when
    // the decoder keeps strings of any length.
    const std::string value(text.c_str());
    qar::JSONEncoder encoder;
    encoder.member("name", value.c_str());
    encoder.member("id", "1");
    encoder.finish();
    std::string decoded, id_text;
    qar::JSONObjectDecoder again;
    again.declare_string("name", &decoded, std::string::npos);
    again.declare_string("id", &id_text);
    if (again.parse(encoder.text.c_str()) == 0 || decoded != value) std::abort();
    return 0;
}
