// datpack: lists, extracts and packs data archives (.dat) in the game's format.
//   datpack list ARCHIVE                      one line per entry, then "folder NAME"
//   datpack extract ARCHIVE DIR               every entry's unpacked bytes into DIR
//   datpack pack DIR FOLDER ARCHIVE [--store] every file of DIR, zlib unless --store
#include "platform/dir_list.h"
#include "platform/fs.h"
#include "base/file.h"
#include "base/routines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A damaged archive ends the game through the fatal path; here it is a message and exit 1.
void report_and_exit(const std::string& message)
{
    std::fprintf(stderr, "datpack: %s\n", message.c_str());
    std::exit(1);
}

int usage()
{
    std::fprintf(stderr, "usage: datpack list ARCHIVE\n"
                         "       datpack extract ARCHIVE DIR\n"
                         "       datpack pack DIR FOLDER ARCHIVE [--store]\n");
    return 2;
}

DatArchive& open_or_exit(const char* path)
{
    if (!platform::file_exists(path)) report_and_exit(std::string("cannot open ") + path);
    DatArchive* a = open_dat_archive(path);
    if (dat_entry_count(*a) == 0) report_and_exit(std::string("cannot read ") + path);
    return *a;
}

int list(const char* path)
{
    DatArchive& a = open_or_exit(path);
    for (int i = 0; i < dat_entry_count(a); ++i) {
        DatEntryInfo e = dat_entry_info(a, i);
        std::printf("%s %d %d %d %d %d\n", a.entry_names[static_cast<size_t>(i)], e.offset, e.compressed,
                    e.stored_length, e.unpacked_length, e.checksum);
    }
    std::printf("folder %s\n", a.folder_name.c_str());
    return 0;
}

int extract(const char* path, const std::string& dir)
{
    DatArchive& a = open_or_exit(path);
    if (!platform::make_directories(dir)) report_and_exit("cannot create " + dir);
    for (int i = 0; i < dat_entry_count(a); ++i) {
        std::string name = a.entry_names[static_cast<size_t>(i)];
        // Names come from the archive: never let one reach outside DIR.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
            report_and_exit("refusing entry name \"" + name + "\" in " + path);
        DataFile fd;
        if (!load_archive_entry(a, i, fd)) report_and_exit("Unable to load from DAT:" + name + " in " + path);
        std::string target = dir + "/" + name;
        if (!platform::write_file_atomic(target, fd.data.get(), static_cast<size_t>(fd.size)))
            report_and_exit("cannot write " + target);
    }
    return 0;
}

int pack(const std::string& dir, const char* folder, const char* archive, bool store)
{
    if (!platform::directory_exists(dir)) report_and_exit("no such folder: " + dir);
    std::vector<DatWriterEntry> entries;
    for (const std::string& name : platform::list_files(dir, "")) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        if (!in) report_and_exit("cannot read " + dir + "/" + name);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entries.push_back({name, std::move(bytes), !store});
    }
    std::string error;
    if (!write_dat_archive(archive, folder, entries, &error)) report_and_exit(error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    set_fatal_error_handler(report_and_exit);
    if (argc < 2) return usage();
    std::string command = argv[1];
    if (command == "list" && argc == 3) return list(argv[2]);
    if (command == "extract" && argc == 4) return extract(argv[2], argv[3]);
    if (command == "pack" && (argc == 5 || (argc == 6 && std::strcmp(argv[5], "--store") == 0)))
        return pack(argv[2], argv[3], argv[4], argc == 6);
    return usage();
}
