#include "battle/autoplay/autoplay_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "battle/arsenal.h"
#include "platform/core/fs.h"
#include "platform/core/log.h"

namespace {

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Seconds to a tenth, as the table and the file show them.
double Tenths(double v) { return std::round(v * 10.0) / 10.0; }

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

std::string AutoplayReport::Battle::Line(int end) const {
    const char* outcome = winner == "player" ? "player won" : winner == "ai" ? "AI won" : winner.c_str();
    char line[128];
    std::snprintf(line, sizeof line, "battle %d/%d: %s after %.1f s", index + 1, end, outcome, seconds);
    return line;
}

bool AutoplayReport::Write(const std::string& file) const {
    std::string error;
    if (eng::fs::WriteAtomic(file, Json() + "\n", &error)) return true;
    eng::Log::Error("autoplay: could not write " + file + ": " + error);
    return false;
}

void AutoplayReport::Tally() {
    battles = static_cast<int>(perBattle.size());
    firstBattle = perBattle.empty() ? 0 : perBattle.front().index;
    playerWins = aiWins = stuck = cutShort = 0;
    throws = fallbackClicks = levelsReached = itemsBought = 0;
    coinsEarned = 0;
    coinsBalance = perBattle.empty() ? 0 : perBattle.back().coinsBalance;
    soldiersByGun.clear();
    weaponsTaken.clear();
    // Every gun a squad can carry and every weapon, from zero; a gun no squad carries (the
    // spear) only once one came out.
    for (const ArmsRow& arms : kArsenal) {
        if (arms.configIndex >= 0) soldiersByGun[std::string(arms.gunName)] = 0;
        if (arms.weapon) weaponsTaken[std::string(arms.weaponName)] = 0;
    }
    battleSeconds.clear();
    results.clear();
    long frames = 0;
    // The median is of the lengths as the file keeps them, so that merged shards give it too.
    std::vector<double> ended;
    for (const Battle& b : perBattle) {
        char letter = 'C';
        if (b.winner == "player") ++playerWins, letter = 'P';
        else if (b.winner == "ai") ++aiWins, letter = 'A';
        else if (b.winner == "stuck") ++stuck, letter = 'S';
        else ++cutShort;
        if (letter == 'P' || letter == 'A') ended.push_back(Tenths(b.seconds));
        results += letter;
        battleSeconds.push_back(b.seconds);
        throws += b.releases;
        fallbackClicks += b.endButtonMissed ? 1 : 0;
        coinsEarned += b.coinsEarned;
        levelsReached = std::max(levelsReached, b.level);
        itemsBought += b.itemsBought;
        frames += b.frames;
        for (const auto& [gun, n] : b.soldiersByGun) soldiersByGun[gun] += n;
        for (const auto& [kind, n] : b.weaponsTaken) weaponsTaken[kind] += n;
    }
    medianSeconds = Tenths(Median(std::move(ended)));
    simulatedSeconds = static_cast<double>(frames) * frameTime;
    speedup = wallSeconds > 0 ? simulatedSeconds / wallSeconds : 0;
}

std::string AutoplayReport::Table() const {
    std::string t;
    auto row = [&t](const std::string& k, const std::string& v) {
        t += "  " + k + std::string(k.size() < 24 ? 24 - k.size() : 1, ' ') + v + "\n";
    };
    t += "autoplay\n";
    row("battles", std::to_string(battles));
    row("player wins", std::to_string(playerWins));
    row("AI wins", std::to_string(aiWins));
    row("stuck battles", std::to_string(stuck));
    if (cutShort) row("battles cut short", std::to_string(cutShort));
    const bool anyEnded = playerWins + aiWins > 0;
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
    return t;
}

std::string AutoplayReport::Json() const {
    using nlohmann::json;
    json j;
    j["seed"] = seed;
    j["device"] = device;
    j["level"] = levelOption >= 0 ? json(levelOption) : json(nullptr);
    j["ads"] = ads;
    j["first_battle"] = firstBattle;
    j["battles"] = battles;
    j["player_wins"] = playerWins;
    j["ai_wins"] = aiWins;
    j["stuck"] = stuck;
    j["cut_short"] = cutShort;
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

// Reads the keys of a report object, remembering the first one missing or of the wrong kind.
struct Reader {
    std::string missing;
    template <class T>
    void Get(const nlohmann::json& j, const char* key, T& out, const std::string& where) {
        if (!missing.empty()) return;
        auto it = j.find(key);
        try {
            if (it == j.end()) throw std::invalid_argument("missing");
            out = it->template get<T>();
        } catch (const std::exception&) {
            missing = where + "\"" + key + "\"";
        }
    }
};

}  // namespace

std::optional<AutoplayReport> AutoplayReport::FromJson(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AutoplayReport> {
        if (error) *error = why;
        return std::nullopt;
    };
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return fail("not JSON");
    if (!j.is_object() || !j.contains("per_battle") || !j["per_battle"].is_array()) return fail("not an autoplay report (no \"per_battle\" rows)");
    AutoplayReport r;
    Reader read;
    read.Get(j, "seed", r.seed, "");
    read.Get(j, "device", r.device, "");
    read.Get(j, "ads", r.ads, "");
    read.Get(j, "wall_seconds", r.wallSeconds, "");
    if (auto level = j.find("level"); level != j.end() && !level->is_null()) read.Get(j, "level", r.levelOption, "");
    int n = 0;
    for (const nlohmann::json& row : j["per_battle"]) {
        const std::string where = "per_battle row " + std::to_string(n++) + ": ";
        if (!row.is_object()) return fail(where + "not an object");
        Battle b;
        read.Get(row, "battle", b.index, where);
        read.Get(row, "winner", b.winner, where);
        read.Get(row, "seconds", b.seconds, where);
        read.Get(row, "player_throws", b.playerThrows, where);
        read.Get(row, "ai_throws", b.aiThrows, where);
        read.Get(row, "soldiers", b.soldiers, where);
        read.Get(row, "level", b.level, where);
        read.Get(row, "items_bought", b.itemsBought, where);
        read.Get(row, "releases", b.releases, where);
        read.Get(row, "end_button_missed", b.endButtonMissed, where);
        read.Get(row, "coins_earned", b.coinsEarned, where);
        read.Get(row, "coins_balance", b.coinsBalance, where);
        read.Get(row, "frames", b.frames, where);
        read.Get(row, "soldiers_by_gun", b.soldiersByGun, where);
        read.Get(row, "weapons_taken", b.weaponsTaken, where);
        if (!read.missing.empty()) break;
        r.perBattle.push_back(std::move(b));
    }
    if (!read.missing.empty()) return fail("not an autoplay report (no usable " + read.missing + ")");
    r.Tally();
    return r;
}

std::optional<AutoplayReport> MergeReports(const std::vector<AutoplayReport>& reports, const std::vector<std::string>& names,
                                           std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AutoplayReport> {
        if (error) *error = why;
        return std::nullopt;
    };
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
        auto differ = [&](const char* what, const std::string& a, const std::string& b) {
            return fail(name(i) + " was run with " + what + " " + b + ", " + name(0) + " with " + a + ": their battles are not one run's");
        };
        if (r.seed != first.seed) return differ("--seed", std::to_string(first.seed), std::to_string(r.seed));
        if (r.device != first.device) return differ("--device", first.device, r.device);
        auto level = [](int l) { return l >= 0 ? std::to_string(l) : std::string("the stored level"); };
        if (r.levelOption != first.levelOption) return differ("--level", level(first.levelOption), level(r.levelOption));
        if (r.ads != first.ads) return differ("--ads", "\"" + first.ads + "\"", "\"" + r.ads + "\"");
        merged.wallSeconds += r.wallSeconds;
        for (const AutoplayReport::Battle& b : r.perBattle) rows.emplace_back(b, i);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first.index < b.first.index; });
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const int prev = rows[k - 1].first.index, at = rows[k].first.index;
        if (at == prev)
            return fail("battle " + std::to_string(at) + " is in both " + name(rows[k - 1].second) + " and " + name(rows[k].second));
        if (at > prev + 1)
            return fail(at == prev + 2 ? "battle " + std::to_string(prev + 1) + " is in none of the reports"
                                       : "battles " + std::to_string(prev + 1) + " to " + std::to_string(at - 1) + " are in none of the reports");
    }
    for (auto& [b, from] : rows) merged.perBattle.push_back(std::move(b));
    merged.Tally();
    return merged;
}
