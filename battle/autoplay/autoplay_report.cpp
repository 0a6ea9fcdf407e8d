/*
 * Boils a run's battle rows down to totals, shows them as a console table or as JSON, and reads
 * and joins such JSON again. Rows and settings are the source: Tally derives every other figure
 * from them, and Table and Json only print what the last Tally left, so Tally has to run after the
 * rows, the wall time or the frame time change. FromJson takes the settings, the wall time and the
 * rows from the text, checks them through a Reader and calls Tally instead of believing the totals
 * in the file. MergeReports sorts the rows of several reports into one sequence, refuses overlaps
 * and gaps, and tallies again.
 */
#include "battle/autoplay/autoplay_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "battle/arsenal.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"

namespace {

// Plain decimal notation, without an exponent; snprintf cuts a text that would pass 63 characters.
std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Seconds to a tenth, as the table and the file show them.
double Tenths(double v) { return std::round(v * 10.0) / 10.0; }

// On overflow the builtin still stores the wrapped sum in total, so it has to be replaced. A sum
// can only overflow when both parts have the same sign, so the sign of v tells which end was
// passed.
void AddSaturating(std::int64_t& total, std::int64_t v) {
    if (__builtin_add_overflow(total, v, &total)) total = v < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// Clamps to the range of int: 3,000,000,000 gives 2,147,483,647.
int ToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Takes its own copy because sorting reorders it. An even count gives the mean of the middle two:
// 10, 20, 31, 40 gives 25.5.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

// A winner other than "player" or "ai" is printed as it stands, as in "stuck after 600.0 s". index
// counts from 0, the printed number from 1.
std::string AutoplayReport::Battle::Line(int end) const {
    const char* outcome = winner == "player" ? "player won" : winner == "ai" ? "AI won" : winner.c_str();
    char line[128];
    std::snprintf(line, sizeof line, "battle %d/%d: %s after %.1f s", index + 1, end, outcome, seconds);
    return line;
}

// Logs the failure itself, with the file's name, so a caller needs only the result.
bool AutoplayReport::Write(const std::string& file) const {
    std::string error;
    if (eng::fs::WriteAtomic(file, Json() + "\n", &error)) return true;
    eng::Log::Error("autoplay: could not write " + file + ": " + error);
    return false;
}

// Starts each figure afresh, so it may run any number of times. It needs perBattle in sequence
// order, since the first row gives firstBattle and the last one the coin balance, and it needs
// wallSeconds and frameTime already set, since speedup comes from them.
void AutoplayReport::Tally() {
    battles = static_cast<int>(std::min<std::size_t>(perBattle.size(), std::numeric_limits<int>::max()));
    firstBattle = perBattle.empty() ? 0 : perBattle.front().index;
    playerWins = aiWins = stuck = cutShort = 0;
    levelsReached = 0;
    coinsBalance = perBattle.empty() ? 0 : perBattle.back().coinsBalance;
    battleSeconds.clear();
    results.clear();
    // Sums saturate instead of wrapping: rows read from files are bounded, but many of them
    // together could still pass what an int holds.
    std::int64_t releases = 0, missed = 0, bought = 0, coins = 0, frames = 0;
    // Counted in 64 bits here and narrowed once at the end, so that clamping to int happens on the
    // final sum.
    std::map<std::string, std::int64_t> byGun, taken;
    // Every gun a squad can carry and every weapon, from zero; a gun no squad carries (the
    // spear) only once one came out.
    for (const ArmsRow& arms : kArsenal) {
        if (arms.configIndex >= 0) byGun[std::string(arms.gunName)] = 0;
        if (arms.weapon) taken[std::string(arms.weaponName)] = 0;
    }
    // The median is of the lengths as the file keeps them, so that merged shards give it too.
    std::vector<double> ended;
    for (const Battle& b : perBattle) {
        // Stays 'C' unless a known outcome replaces it: any other winner text, an empty one too,
        // counts as cut short.
        char letter = 'C';
        if (b.winner == "player") ++playerWins, letter = 'P';
        else if (b.winner == "ai") ++aiWins, letter = 'A';
        else if (b.winner == "stuck") ++stuck, letter = 'S';
        else ++cutShort;
        // Only battles with a winner count towards the median; a stuck or cut short one has the
        // length at which it was stopped. A row of 31.26 s goes in as 31.3, just as it would after
        // a trip through the file.
        if (letter == 'P' || letter == 'A') ended.push_back(Tenths(b.seconds));
        results += letter;
        battleSeconds.push_back(b.seconds);
        AddSaturating(releases, b.releases);
        AddSaturating(missed, b.endButtonMissed ? 1 : 0);
        AddSaturating(coins, b.coinsEarned);
        levelsReached = std::max(levelsReached, b.level);
        AddSaturating(bought, b.itemsBought);
        AddSaturating(frames, b.frames);
        // A name that was not preset above gets its entry here, starting from zero.
        for (const auto& [gun, n] : b.soldiersByGun) AddSaturating(byGun[gun], n);
        for (const auto& [kind, n] : b.weaponsTaken) AddSaturating(taken[kind], n);
    }
    throws = ToInt(releases);
    fallbackClicks = ToInt(missed);
    itemsBought = ToInt(bought);
    coinsEarned = coins;
    soldiersByGun.clear();
    weaponsTaken.clear();
    for (const auto& [gun, n] : byGun) soldiersByGun[gun] = ToInt(n);
    for (const auto& [kind, n] : taken) weaponsTaken[kind] = ToInt(n);
    // Rounded once more because the mean of two tenths can carry another digit: 31.3 and 31.4
    // average 31.35.
    medianSeconds = Tenths(Median(std::move(ended)));
    // 3600 frames of 1/60 s make 60 simulated seconds; if they took 2 s of wall time, speedup is
    // 30. Without a wall time it is 0, which avoids a division by zero.
    simulatedSeconds = static_cast<double>(frames) * frameTime;
    speedup = wallSeconds > 0 ? simulatedSeconds / wallSeconds : 0;
}

// Collects all rows before writing any, since the column width is known only once the last name is
// in.
std::string AutoplayReport::Table() const {
    // The values line up two spaces after the longest name (a gun or weapon name may be long).
    std::vector<std::pair<std::string, std::string>> rows;
    auto row = [&rows](const std::string& k, const std::string& v) { rows.emplace_back(k, v); };
    row("battles", std::to_string(battles));
    row("player wins", std::to_string(playerWins));
    row("AI wins", std::to_string(aiWins));
    row("stuck battles", std::to_string(stuck));
    if (cutShort) row("battles cut short", std::to_string(cutShort));
    const bool anyEnded = playerWins + aiWins > 0;
    // Says so in words when no battle had a winner, because the 0 in medianSeconds would read as a
    // length.
    row("median battle length", anyEnded ? Fixed(medianSeconds, 1) + " s" : "none (no battle ended)");
    for (const auto& [gun, n] : soldiersByGun) row("soldiers " + gun, std::to_string(n));
    for (const auto& [kind, n] : weaponsTaken) row("weapons taken " + kind, std::to_string(n));
    row("speed", Fixed(speedup, 1) + "x real time");
    row("player throws", std::to_string(throws));
    row("end buttons missed", std::to_string(fallbackClicks));
    row("coins earned", std::to_string(coinsEarned));
    row("coin balance", std::to_string(coinsBalance));
    row("levels reached", std::to_string(levelsReached));
    row("items bought", std::to_string(itemsBought));
    std::size_t width = 0;
    for (const auto& [k, v] : rows) width = std::max(width, k.size());
    std::string t = "autoplay\n";
    // width is at least k.size(), so the unsigned subtraction cannot wrap. With a longest name of
    // 20 characters, "battles" is followed by 15 spaces.
    for (const auto& [k, v] : rows) t += "  " + k + std::string(width + 2 - k.size(), ' ') + v + "\n";
    return t;
}

// FromJson looks up the settings, "wall_seconds" and the "per_battle" rows by these same names, so
// a key renamed here must be renamed there too. The totals are written for whoever reads the file
// and are not read back.
std::string AutoplayReport::Json() const {
    using nlohmann::json;
    // This json type keeps its keys sorted, so the file lists them by name and not in the order of
    // these lines.
    json j;
    j["seed"] = seed;
    j["device"] = device;
    // "LEVEL n", from 1, as the rows and levels_reached count it.
    j["level"] = levelOption >= 0 ? json(levelOption + 1) : json(nullptr);
    j["ads"] = ads;
    j["first_battle"] = firstBattle;
    j["battles"] = battles;
    j["player_wins"] = playerWins;
    j["ai_wins"] = aiWins;
    j["stuck"] = stuck;
    j["cut_short"] = cutShort;
    // null, not 0, when no battle had a winner.
    j["median_seconds"] = playerWins + aiWins > 0 ? json(medianSeconds) : json(nullptr);
    j["soldiers_by_gun"] = soldiersByGun;
    j["weapons_taken"] = weaponsTaken;
    j["simulated_seconds"] = Tenths(simulatedSeconds);
    j["wall_seconds"] = std::round(wallSeconds * 1000.0) / 1000.0;
    j["speedup"] = Tenths(speedup);
    j["releases"] = throws;
    j["end_buttons_missed"] = fallbackClicks;
    j["coins_earned"] = coinsEarned;
    j["coins_balance"] = coinsBalance;
    j["levels_reached"] = levelsReached;
    j["items_bought"] = itemsBought;
    json rows = json::array();
    for (const Battle& b : perBattle)
        rows.push_back({{"battle", b.index},
                        {"winner", b.winner},
                        {"seconds", Tenths(b.seconds)},
                        {"player_throws", b.playerThrows},
                        {"ai_throws", b.aiThrows},
                        {"soldiers", b.soldiers},
                        {"level", b.level},
                        {"items_bought", b.itemsBought},
                        {"releases", b.releases},
                        {"end_button_missed", b.endButtonMissed},
                        {"coins_earned", b.coinsEarned},
                        {"coins_balance", b.coinsBalance},
                        {"frames", b.frames},
                        {"soldiers_by_gun", b.soldiersByGun},
                        {"weapons_taken", b.weaponsTaken}});
    j["per_battle"] = std::move(rows);
    return j.dump(2);
}

namespace {

// Bounds no real run comes near; a row past one was not written by a run. They also keep
// every total of the rows well within its type.
constexpr std::int64_t kMaxCount = 1'000'000;        // throws, soldiers, items ... in one battle
// A 64-bit sum holds more than nine million rows at this bound before AddSaturating has to clip
// it.
constexpr std::int64_t kMaxCoins = 1'000'000'000'000;
// Also fits a 32-bit long, the narrowest type Battle::frames can have, so the cast in Whole loses
// nothing.
constexpr std::int64_t kMaxFrames = 1'000'000'000;
constexpr double kMaxSeconds = 1e7;

// Reads the keys of a report object, remembering the first one missing, of the wrong kind
// or out of its range.
struct Reader {
    std::string missing;  // "per_battle row 2: \"winner\"": no usable key
    std::string wrong;    // a usable key with an impossible value: the whole message
    // The first error sticks: from then on Find returns null and every read leaves its output
    // alone. FromJson can therefore make a long list of reads and look for an error once after
    // them.
    bool Failed() const { return !missing.empty() || !wrong.empty(); }

    // The pointer leads into j and is good only while j lives.
    const nlohmann::json* Find(const nlohmann::json& j, const char* key, const std::string& where) {
        if (Failed()) return nullptr;
        auto it = j.find(key);
        if (it == j.end()) missing = where + "\"" + key + "\"";
        return it == j.end() ? nullptr : &*it;
    }
    template <class T>
    void Get(const nlohmann::json& j, const char* key, T& out, const std::string& where) {
        const nlohmann::json* v = Find(j, key, where);
        if (!v) return;
        // get throws when the value's kind cannot become a T. That is reported like an absent key,
        // and out keeps its old value.
        try {
            out = v->template get<T>();
        } catch (const std::exception&) {
            missing = where + "\"" + key + "\"";
        }
    }
    // A whole number from lo to hi (a value of another kind is no usable key).
    template <class T>
    void Whole(const nlohmann::json& j, const char* key, T& out, std::int64_t lo, std::int64_t hi, const std::string& where) {
        const nlohmann::json* v = Find(j, key, where);
        if (!v) return;
        // Strict about the kind: 3.0 is a floating-point number to the parser and is refused, as
        // are true and "3".
        if (!v->is_number_integer()) {
            missing = where + "\"" + key + "\"";
            return;
        }
        // The parser holds numbers without a minus sign as unsigned. Those above hi are caught
        // before the signed conversion, which would turn 18446744073709551615 into -1. hi must not
        // be negative, or the cast here would make it huge.
        const bool big = v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(hi);
        const std::int64_t n = big ? hi : v->get<std::int64_t>();
        if (big || n < lo || n > hi) {
            wrong = where + "\"" + key + "\" is " + v->dump() + ", not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
            return;
        }
        // The caller has to pick lo and hi within the range of T; nothing else guards this cast.
        out = static_cast<T>(n);
    }
    void Seconds(const nlohmann::json& j, const char* key, double& out, const std::string& where) {
        const nlohmann::json* v = Find(j, key, where);
        if (!v) return;
        // Takes whole numbers as well, so both 12 and 12.0 will do.
        if (!v->is_number()) {
            missing = where + "\"" + key + "\"";
            return;
        }
        const double d = v->get<double>();
        // Written as a negation so that NaN, which fails every comparison, is refused too.
        if (!(d >= 0 && d <= kMaxSeconds)) {
            wrong = where + "\"" + key + "\" is " + v->dump() + ", not a number of seconds from 0 to " + Fixed(kMaxSeconds, 0);
            return;
        }
        out = d;
    }
    // Counts by name, each name one `known` takes.
    void Counts(const nlohmann::json& j, const char* key, std::map<std::string, int>& out, bool (*known)(std::string_view),
                const std::string& where) {
        const nlohmann::json* v = Find(j, key, where);
        if (!v) return;
        if (!v->is_object()) {
            missing = where + "\"" + key + "\"";
            return;
        }
        for (auto it = v->begin(); it != v->end() && !Failed(); ++it) {
            // Checked before out[it.key()] below would create an entry for an unknown name.
            if (!known(it.key())) {
                wrong = where + "\"" + key + "\" names " + nlohmann::json(it.key()).dump() + ", which is none of its kinds";
                return;
            }
            // Looks the name up again through Whole to get its kind and range checks; the longer
            // prefix makes an error name both the map and the entry.
            Whole(*v, it.key().c_str(), out[it.key()], 0, kMaxCount, where + "\"" + key + "\" ");
        }
    }
};

// Accepts the gun of any arsenal row, including those with a negative configIndex, which Tally
// does not preset.
bool IsGunName(std::string_view name) {
    return std::any_of(std::begin(kArsenal), std::end(kArsenal), [&](const ArmsRow& r) { return r.gunName == name; });
}
bool IsWeaponName(std::string_view name) { return arsenal::OfWeaponName(name) != nullptr; }

// Has to agree with the texts Tally compares. A new outcome missing here would make FromJson
// refuse the files that hold it.
constexpr const char* kWinners[] = {"player", "ai", "stuck", "cut short"};

}  // namespace

// Checks the overall shape, then reads the settings, then the rows, and tallies last. error may be
// null; it is written only on failure.
std::optional<AutoplayReport> AutoplayReport::FromJson(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AutoplayReport> {
        if (error) *error = why;
        return std::nullopt;
    };
    // With exceptions turned off, bad text gives a discarded value, tested on the next line.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object() || !j.contains("per_battle") || !j["per_battle"].is_array()) return fail("not an autoplay report (no \"per_battle\" rows)");
    if (j["per_battle"].empty()) return fail("no battles in it (\"per_battle\" is empty)");
    AutoplayReport r;
    Reader read;
    read.Get(j, "seed", r.seed, "");
    read.Get(j, "device", r.device, "");
    read.Get(j, "ads", r.ads, "");
    read.Seconds(j, "wall_seconds", r.wallSeconds, "");
    // An absent or null level leaves levelOption at -1, the stored level.
    if (auto level = j.find("level"); level != j.end() && !level->is_null()) {
        int shown = 0;  // "LEVEL n", from 1
        read.Whole(j, "level", shown, 1, std::numeric_limits<int>::max(), "");
        // Undoes the + 1 of Json: "level": 1 in the file is levelOption 0.
        r.levelOption = shown - 1;
    }
    int n = 0;
    for (const nlohmann::json& row : j["per_battle"]) {
        // Rows are numbered from 0 in messages, so "row 2" is the third one.
        const std::string where = "per_battle row " + std::to_string(n++) + ": ";
        if (!row.is_object()) return fail(where + "not an object");
        Battle b;
        // One below the largest int, so that index + 1 in Battle::Line cannot overflow.
        read.Whole(row, "battle", b.index, 0, std::numeric_limits<int>::max() - 1, where);
        read.Get(row, "winner", b.winner, where);
        // Skipped after an earlier failure: winner may then be unread and empty, and a complaint
        // about it would hide the real first error.
        if (!read.Failed() && std::find(std::begin(kWinners), std::end(kWinners), b.winner) == std::end(kWinners))
            read.wrong = where + "\"winner\" is " + nlohmann::json(b.winner).dump() + ", not \"player\", \"ai\", \"stuck\" or \"cut short\"";
        read.Seconds(row, "seconds", b.seconds, where);
        read.Whole(row, "player_throws", b.playerThrows, 0, kMaxCount, where);
        read.Whole(row, "ai_throws", b.aiThrows, 0, kMaxCount, where);
        read.Whole(row, "soldiers", b.soldiers, 0, kMaxCount, where);
        read.Whole(row, "level", b.level, 0, kMaxCount, where);
        read.Whole(row, "items_bought", b.itemsBought, 0, kMaxCount, where);
        read.Whole(row, "releases", b.releases, 0, kMaxCount, where);
        read.Get(row, "end_button_missed", b.endButtonMissed, where);
        read.Whole(row, "coins_earned", b.coinsEarned, 0, kMaxCoins, where);
        read.Whole(row, "coins_balance", b.coinsBalance, 0, kMaxCoins, where);
        read.Whole(row, "frames", b.frames, 0, kMaxFrames, where);
        read.Counts(row, "soldiers_by_gun", b.soldiersByGun, IsGunName, where);
        read.Counts(row, "weapons_taken", b.weaponsTaken, IsWeaponName, where);
        // Also stops on a failed setting from before the loop, since the Reader carries that error
        // along.
        if (read.Failed()) break;
        r.perBattle.push_back(std::move(b));
    }
    // At most one of the two texts is set. wrong is a whole message already, while missing only
    // names the key and needs the sentence around it.
    if (!read.wrong.empty()) return fail(read.wrong);
    if (!read.missing.empty()) return fail("not an autoplay report (no usable " + read.missing + ")");
    r.Tally();
    return r;
}

// The reports may come in any order, as the rows are sorted before they are checked. Settings are
// compared with the first report's, and the first problem found ends the merge.
std::optional<AutoplayReport> MergeReports(const std::vector<AutoplayReport>& reports, const std::vector<std::string>& names,
                                           std::string* error, int firstBattle) {
    auto fail = [&](const std::string& why) -> std::optional<AutoplayReport> {
        if (error) *error = why;
        return std::nullopt;
    };
    // Falls back to a number counted from 1 when names is shorter than reports.
    auto name = [&](std::size_t i) { return i < names.size() ? names[i] : "report " + std::to_string(i + 1); };
    if (reports.empty()) return fail("no reports to merge");
    const AutoplayReport& first = reports.front();
    AutoplayReport merged;
    merged.seed = first.seed;
    merged.device = first.device;
    merged.levelOption = first.levelOption;
    merged.ads = first.ads;
    merged.frameTime = first.frameTime;
    // Which report each row came from, for the errors.
    std::vector<std::pair<AutoplayReport::Battle, std::size_t>> rows;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const AutoplayReport& r = reports[i];
        // a is the first report's value and b the one of report i; the message gives them the
        // other way round.
        auto differ = [&](const char* what, const std::string& a, const std::string& b) {
            return fail(name(i) + " was run with " + what + " " + b + ", " + name(0) + " with " + a + ": their battles are not one run's");
        };
        if (r.seed != first.seed) return differ("--seed", std::to_string(first.seed), std::to_string(r.seed));
        if (r.device != first.device) return differ("--device", first.device, r.device);
        // Shows the option's own number, from 0, and not the "LEVEL n" of the file.
        auto level = [](int l) { return l >= 0 ? std::to_string(l) : std::string("the stored level"); };
        if (r.levelOption != first.levelOption) return differ("--level", level(first.levelOption), level(r.levelOption));
        if (r.ads != first.ads) return differ("--ads", "\"" + first.ads + "\"", "\"" + r.ads + "\"");
        // Added up even if the shards ran side by side: two of 10 s each count as 20 s, and
        // speedup is measured against that.
        merged.wallSeconds += r.wallSeconds;
        for (const AutoplayReport::Battle& b : r.perBattle) rows.emplace_back(b, i);
    }
    // Stable, so rows with the same index keep the order of their reports and the error below
    // names those in the order given.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
    // Battles from .. to - 1 are missing.
    auto gap = [&](long long from, long long to) {
        // to is exclusive: 3 and 4 give "battle 3", 3 and 6 give "battles 3 to 5".
        return fail(to == from + 1 ? "battle " + std::to_string(from) + " is in none of the reports"
                                   : "battles " + std::to_string(from) + " to " + std::to_string(to - 1) + " are in none of the reports");
    };
    // A negative firstBattle turns this check off, and rows that start before it are accepted. The
    // test for empty rows protects front(), as a report built in memory may have none.
    if (firstBattle >= 0 && !rows.empty() && rows.front().first.index > firstBattle) return gap(firstBattle, rows.front().first.index);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        // Widened so that prev + 1 cannot overflow at the largest int. Sorted indexes 0, 1, 3 stop
        // at 3 and report battle 2; 0, 1, 1 stop at the second 1 as shared.
        const long long prev = rows[k - 1].first.index, at = rows[k].first.index;
        if (at == prev)
            return fail("battle " + std::to_string(at) + " is in both " + name(rows[k - 1].second) + " and " + name(rows[k].second));
        if (at > prev + 1) return gap(prev + 1, at);
    }
    // Moved over in sorted order, which Tally relies on for the first battle and the closing
    // balance.
    for (auto& [b, from] : rows) merged.perBattle.push_back(std::move(b));
    merged.Tally();
    return merged;
}
