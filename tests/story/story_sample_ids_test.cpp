// Every design and tuned value the story code names by number is in the sample folder's story
// data, and every design a fleet template names is there too; so is every story text, game
// info and message the story code names. The ids are read from the story
// sources themselves, so a story added later is checked without a run reaching it (a run sees
// only the stories its seed happens to start); ids a story computes are left to the runs.
#include "../gamestate/sample_folder.h"
#include "base/strtab.h"
#include "gamestate/infos.h"
#include "info/message_files.h"
#include "story/story.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The arguments of every call of `function` in `source`, split at the top-level commas.
std::vector<std::vector<std::string>> calls_of(const std::string& source, const std::string& function)
{
    std::vector<std::vector<std::string>> calls;
    const std::regex name("\\b" + function + "\\(");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), name); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> args(1);
        int depth = 1;
        for (size_t i = size_t(it->position() + it->length()); i < source.size() && depth > 0; ++i) {
            const char c = source[i];
            if (c == '(' || c == '[') ++depth;
            if (c == ')' || c == ']') --depth;
            if (depth == 0) break;
            if (c == ',' && depth == 1)
                args.emplace_back();
            else
                args.back() += c;
        }
        calls.push_back(args);
    }
    return calls;
}

// Numbers of 10 and more written in an argument: the ids (small numbers there are draws and
// comparisons, as in "draw(0, 1) == 1 ? 8561 : 8562"). An argument that multiplies computes
// its id ("m.story * 10 + 1"): none.
std::vector<int> ids_in(const std::string& argument)
{
    std::vector<int> ids;
    if (argument.find('*') != std::string::npos) return ids;
    const std::regex number("\\b\\d+\\b");
    for (auto it = std::sregex_iterator(argument.begin(), argument.end(), number); it != std::sregex_iterator(); ++it)
        if (int n = std::stoi(it->str()); n >= 10) ids.push_back(n);
    return ids;
}

struct Asked {
    // id -> the files that ask for it
    std::map<int, std::set<std::string>> designs, values, texts, infos, messages;
};

Asked ids_the_story_code_asks_for()
{
    Asked asked;
    const std::filesystem::path folder = std::filesystem::path(OT2_SOURCE_DIR) / "src/game/story";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string source = ot2test::read_file(entry.path().string());
        const std::string file = entry.path().filename().string();
        for (const auto& args : calls_of(source, "give_story_design"))
            if (args.size() > 1)
                for (int id : ids_in(args[1])) asked.designs[id].insert(file);
        const std::pair<const char*, std::map<int, std::set<std::string>>*> first_argument_ids[] = {
            {"get_story_value_scaled", &asked.values}, {"counter_scaled", &asked.values},
            {"text", &asked.texts}, // the story texts of group 5
            {"add_story_game_info", &asked.infos}, {"add_story_game_info_text", &asked.infos},
            {"post_message", &asked.messages}};
        for (const auto& [function, ids] : first_argument_ids)
            for (const auto& args : calls_of(source, function))
                for (int id : ids_in(args[0])) (*ids)[id].insert(file);
    }
    return asked;
}

bool has_design(int id)
{
    for (int i = 0; i < StoryDesignDataMut; ++i)
        if (StoryDesignData[i].id == id) return true;
    return false;
}

bool has_value(int id)
{
    for (int i = 0; i < StoryValueDataMut; ++i)
        if (StoryValueData[i].id == id) return true;
    return false;
}

bool has_info(int id)
{
    for (int i = 0; i < game_info_def_count; ++i)
        if (game_info_defs[i].azon == id) return true;
    return false;
}

// The message's text file (its parts); the answer file is there only for a conversation.
bool has_message(int id)
{
    message_text_buffer.clear();
    load_message_texts_of(id);
    return !message_text_buffer.empty();
}

std::string listed(const std::map<int, std::set<std::string>>& missing)
{
    std::ostringstream out;
    for (const auto& [id, files] : missing) {
        out << "\n  " << id << " (";
        for (const std::string& f : files) out << " " << f;
        out << " )";
    }
    return out.str();
}

} // namespace

TEST(StorySampleIds, EveryDesignAndValueTheStoriesNameIsInTheSampleFolder)
{
    // The strike designs of story 230 are made by the story itself (their code set on the
    // copy); no data file holds them.
    const std::set<int> made_by_their_story = {2301};

    const Asked asked = ids_the_story_code_asks_for();
    ASSERT_GE(asked.designs.size(), 10u) << "the scan found the story code's design lookups";
    ASSERT_GE(asked.values.size(), 10u) << "the scan found the story code's value lookups";

    InSampleFolder sample;
    clear_story_data();
    ASSERT_TRUE(load_story_fleets()) << story_data_error;
    ASSERT_TRUE(load_story_values()) << story_data_error;
    ASSERT_TRUE(load_story_designs()) << story_data_error;

    std::map<int, std::set<std::string>> missing_designs, missing_values, missing_template_designs;
    for (const auto& [id, files] : asked.designs)
        if (!made_by_their_story.count(id) && !has_design(id)) missing_designs[id] = files;
    for (const auto& [id, files] : asked.values)
        if (!has_value(id)) missing_values[id] = files;
    for (int i = 0; i < StoryFlottaDataMut; ++i) {
        const StoryFlottaEntry& e = StoryFlottaData[i];
        if (e.design > 0 && !has_design(e.design))
            missing_template_designs[e.design].insert("fleet template " + std::to_string(e.key));
    }
    clear_story_data();
    EXPECT_TRUE(missing_designs.empty()) << "story designs missing from the sample:" << listed(missing_designs);
    EXPECT_TRUE(missing_values.empty()) << "story values missing from the sample:" << listed(missing_values);
    EXPECT_TRUE(missing_template_designs.empty())
        << "designs the fleet templates name, missing:" << listed(missing_template_designs);
}

TEST(StorySampleIds, EveryTextGameInfoAndMessageTheStoriesNameIsInTheSampleFolder)
{
    const Asked asked = ids_the_story_code_asks_for();
    ASSERT_GE(asked.texts.size(), 10u) << "the scan found the story code's texts";
    ASSERT_GE(asked.infos.size(), 10u) << "the scan found the story code's game infos";
    ASSERT_GE(asked.messages.size(), 10u) << "the scan found the story code's messages";

    InSampleFolder sample;
    load_start_up_string_tables();
    load_game_info();
    std::map<int, std::set<std::string>> missing_texts, missing_infos, missing_messages;
    for (const auto& [id, files] : asked.texts)
        if (get_string_by_id(5, id).empty()) missing_texts[id] = files;
    for (const auto& [id, files] : asked.infos)
        if (!has_info(id)) missing_infos[id] = files;
    for (const auto& [id, files] : asked.messages)
        if (!has_message(id)) missing_messages[id] = files;
    free_game_info();
    game_info_def_count = 0;
    clear_string_table();
    message_text_buffer.clear();
    EXPECT_TRUE(missing_texts.empty()) << "story texts missing from the sample:" << listed(missing_texts);
    EXPECT_TRUE(missing_infos.empty()) << "game infos missing from the sample:" << listed(missing_infos);
    EXPECT_TRUE(missing_messages.empty()) << "message texts missing from the sample:" << listed(missing_messages);
}
