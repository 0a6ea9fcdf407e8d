// halyard-save: look into and make the game's save files.
//   halyard-save dump FILE                        the record in FILE as one JSON object
//   halyard-save write shop|gallery IN.json OUT   a save file from that JSON
//   halyard-save check FILE                       exit 0 when FILE loads as a record
// Bad input: one error line on stderr, exit status 2, nothing written.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "platform/core/fs.h"
#include "platform/serialization/record.h"
#include "tools/halyard-save/save_json.h"

namespace {

using HalyardNamespace::GallerySaveData;
using HalyardNamespace::ShopSaveData;

// Scripts can tell the two failures apart: 2 means the arguments or the input were refused, 1 that
// good input could not be stored.
constexpr int kBadInput = 2;
constexpr int kWriteFailed = 1;

// Returns the status it was given, so that a caller can report and leave in one statement.
int Fail(const std::string& what, int status = kBadInput) {
    std::cerr << "halyard-save: " << what << "\n";
    return status;
}

// The record a save file holds, as JSON; none (and *error) when it is neither record.
std::optional<nlohmann::ordered_json> Load(const std::string& path, std::string* error) {
    std::string why;
    auto bytes = eng::nrbf::ReadSaveBytes(path, &why);
    if (!bytes) {
        *error = path + ": " + why;
        return std::nullopt;
    }
    // The root class name picks the decoder, so the user need not say which kind of record the
    // file holds.
    auto root = eng::nrbf::RootClassName(*bytes, error);
    if (!root) {
        *error = path + ": " + *error;
        return std::nullopt;
    }
    // Stays empty when the class is unknown or its decoder fails; both cases then share the error
    // line below, which puts the path in front. The earlier returns add the path themselves, so it
    // appears once in each message.
    std::optional<nlohmann::ordered_json> out;
    if (*root == ShopSaveData::kClassName) {
        if (auto d = ShopSaveData::FromNrbf(*bytes, error)) out = halyard_save::ToJson(*d);
    } else if (*root == GallerySaveData::kClassName) {
        if (auto d = GallerySaveData::FromNrbf(*bytes, error)) out = halyard_save::ToJson(*d);
    } else {
        *error = "the root object is " + *root + ", not a shop or gallery record";
    }
    if (!out) *error = path + ": " + *error;
    return out;
}

int Dump(const std::string& path) {
    std::string error;
    auto j = Load(path, &error);
    if (!j) return Fail(error);
    // Reached only after the whole record has loaded, so a bad file leaves stdout empty.
    std::cout << j->dump(2) << "\n";
    return 0;
}

// Runs the same load as dump, conversion to JSON included, and drops the result. Success prints
// nothing.
int Check(const std::string& path) {
    std::string error;
    if (!Load(path, &error)) return Fail(error);
    return 0;
}

// Reads, parses and converts everything before the output path is touched, so refused input leaves
// an existing save file as it was.
int Write(const std::string& kind, const std::string& in, const std::string& out) {
    std::string why;
    auto text = eng::fs::ReadText(in, &why);
    if (!text) return Fail(in + ": cannot read the file: " + why);
    nlohmann::json j;
    // The parser reports bad text by throwing; caught here, it becomes the same one-line error as
    // the other failures.
    try {
        j = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        return Fail(in + ": not JSON (" + e.what() + ")");
    }
    std::string error;
    std::vector<std::uint8_t> bytes;
    // Whatever is not "shop" is taken as a gallery, which relies on the check of KIND in main.
    if (kind == "shop") {
        auto d = halyard_save::ShopFromJson(j, &error);
        if (!d) return Fail(in + ": " + error);
        bytes = d->ToNrbf();
    } else {
        auto d = halyard_save::GalleryFromJson(j, &error);
        if (!d) return Fail(in + ": " + error);
        bytes = d->ToNrbf();
    }
    if (!eng::fs::WriteAtomic(out, bytes, &error)) return Fail(out + ": " + error, kWriteFailed);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Dump, write and check Shieldfall save files (configuration.dat, levels.dat)"};
    // Exactly one subcommand must be given. That is why dump and check can share one file
    // variable, and why the last line of main can run Check without testing for it.
    app.require_subcommand(1);
    std::string file, kind, in, out;
    auto* dump = app.add_subcommand("dump", "print a save file as one JSON object");
    dump->add_option("FILE", file, "save file")->required();
    auto* write = app.add_subcommand("write", "write a save file from JSON");
    write->add_option("KIND", kind, "shop or gallery")->required()->check(CLI::IsMember({"shop", "gallery"}));
    write->add_option("IN", in, "JSON input")->required();
    write->add_option("OUT", out, "save file to write")->required();
    auto* check = app.add_subcommand("check", "exit 0 when a save file loads");
    check->add_option("FILE", file, "save file")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Asking for help also arrives as an exception, derived from ParseError, so this handler
        // must come first; otherwise help would end as bad input.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Goes through Fail rather than the library's own exit, so wrong arguments give status 2
        // like other bad input.
        return Fail(e.what());
    }
    if (*dump) return Dump(file);
    if (*write) return Write(kind, in, out);
    return Check(file);
}
