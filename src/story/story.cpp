#include "story/story.h"

#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"

#include <climits>

int32_t current_story_number = 0;
int32_t Nehezseg = 2;

namespace {

// A counted list of `element`-byte entries (count + extra of them) that no story fills yet:
// an empty list is written, a stored one read and dropped.
bool pass_unkept_list(int element, int extra, const char* what, int mode)
{
    int32_t n = 0;
    if (!serialise_count(n, STORY_LIST_LIMIT, element, extra, what, mode)) return false;
    return serialise_zeros(static_cast<int64_t>(n + extra) * element, mode);
}

} // namespace

bool serialise_story_key_list(int mode, const char* what)
{
    int32_t n = 0;
    if (!serialise_count(n, STORY_LIST_LIMIT, 8, 0, what, mode)) return false;
    for (int i = 0; i < n; ++i)
        if (!serialise_zeros(4, mode) || !serialise_zeros(4, mode)) return false;
    return true;
}

bool serialise_story_state(int mode)
{
    constexpr int CAMPAIGNS = 3;
    int32_t campaign = CampaignNumber;
    StoryAdatRecord record = StoryAdat;
    if (!pass_unkept_list(12, 0, "story record", mode) || !serialise_zeros(4, mode) ||
        !serialise_block(&record, sizeof record, mode) || !serialise_value(campaign, mode) || !serialise_zeros(4, mode))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!pass_unkept_list(8, 1, "story list", mode)) return false;
    if (!serialise_zeros(4, mode)) return false;
    if (mode != LOAD_MODE) return true;
    if (campaign < 0 || campaign > CAMPAIGNS) return refuse_stream_value("campaign", campaign, 0, CAMPAIGNS);
    // Older files hold zeros in the record's place: the record the game had before the load stays.
    const bool record_kept = save_stream_version >= SAVE_VERSION_STORY_RECORD;
    if (record_kept) {
        if (record.LabPartnerEmpire < 0 || record.LabPartnerEmpire > MAX_EMPIRES)
            return refuse_stream_value("story laboratory partner", record.LabPartnerEmpire, 0, MAX_EMPIRES);
        for (int32_t labs : record.ExtraLabs)
            if (labs < 0) return refuse_stream_value("story laboratories", labs, 0, INT32_MAX);
    }
    CampaignNumber = campaign;
    if (record_kept) StoryAdat = record;
    return true;
}
