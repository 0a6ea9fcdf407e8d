#pragma once
// The autoplay's closing figures: one row per battle, and totals that are always worked out
// from the rows (Tally), so that the reports of shards of one run, read back from their
// JSON and merged, give the figures one run of all their battles gives.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct AutoplayReport {
    // One battle: who won ("player", "ai"), or "stuck", or "cut short" when the run
    // ended first; its length from the first throw; the capsules each side launched and
    // the soldiers both sides' capsules let out.
    struct Battle {
        int index = 0;  // its place in the run's sequence of battles (seeds follow it)
        std::string winner;
        double seconds = 0;  // exact in memory; the file keeps tenths
        int playerThrows = 0, aiThrows = 0;
        int soldiers = 0;
        int level = 0;        // "LEVEL n" it was played at (from 1)
        int itemsBought = 0;  // on the shop visit before it
        int releases = 0;     // releases the scripted player made
        bool endButtonMissed = false;  // the level-end screen did not take the tap
        std::int64_t coinsEarned = 0;   // level rewards credited in it
        std::int64_t coinsBalance = 0;  // the shop's balance at its end
        long frames = 0;                // engine frames it took, menus and end screens included
        std::map<std::string, int> soldiersByGun;  // by GunType name, only guns that came out
        std::map<std::string, int> weaponsTaken;   // by Weapon.WeaponType name, only those taken

        // "battle 3/20: player won after 31.3 s", counted out of battle `end`.
        std::string Line(int end) const;
    };

    // The run's settings that shape its battles: --seed, the device, --level (-1: the
    // level the player data holds; the file says "level" from 1, as the rows do), --ads.
    std::uint32_t seed = 1;
    std::string device;
    int levelOption = -1;
    std::string ads;
    std::vector<Battle> perBattle;  // in sequence order
    double wallSeconds = 0;         // how long the run took; with speedup, the only figures that vary
    double frameTime = 1.0 / 60.0;

    // Worked out from the rows by Tally.
    int battles = 0;
    int firstBattle = 0;
    int playerWins = 0;
    int aiWins = 0;
    int stuck = 0;
    int cutShort = 0;                           // ended by --seconds or --frames, not by a fallen shield
    double medianSeconds = 0;                   // of the battles a shield ended, to a tenth (0 when none did)
    std::map<std::string, int> soldiersByGun;   // by GunType name
    std::map<std::string, int> weaponsTaken;    // by Weapon.WeaponType name
    double simulatedSeconds = 0;                // engine frames of every battle
    double speedup = 0;                         // simulated time / wall time
    std::vector<double> battleSeconds;          // each battle, in order (stuck ones at the limit)
    std::string results;                        // each battle: 'P' player won, 'A' AI won, 'S' stuck, 'C' cut short
    int throws = 0;                             // releases made by the scripted player
    int fallbackClicks = 0;                     // end buttons the UI did not take
    std::int64_t coinsEarned = 0;               // level rewards credited during the run
    std::int64_t coinsBalance = 0;              // the shop's balance at the end of the last battle
    int levelsReached = 0;                      // the highest level played ("LEVEL n", from 1)
    int itemsBought = 0;                        // shop items bought on visits before battles

    // Every total from the rows and the settings.
    void Tally();
    std::string Table() const;
    std::string Json() const;  // the keys of the report file
    // Json() into `file`, whole or not at all; false (and the error said) when it could not.
    bool Write(const std::string& file) const;
    // A report read back from Json(); none (and *error says why) when `text` is not one, has
    // no rows, or a row with a value no run writes (a negative count, an unknown winner ...).
    static std::optional<AutoplayReport> FromJson(const std::string& text, std::string* error);
};

// One report of the battles of several, as one run of all of them writes it: the rows
// side by side in sequence order, every total worked out again, the wall times added up.
// None, and *error says why, when the reports come from runs with other settings, share
// a battle, or leave battles out between theirs or before them (from `firstBattle` on, when
// it is not -1). `names` label the reports in errors.
std::optional<AutoplayReport> MergeReports(const std::vector<AutoplayReport>& reports, const std::vector<std::string>& names,
                                           std::string* error, int firstBattle = -1);
