// Test partner for the save files: the two records as .NET declares them, saved and loaded
// by Mono's BinaryFormatter. Compiled to "Halyard.exe" so that its assembly is "Halyard",
// version 0.0.0.0, as in the game's files.
//
// Records travel to and from the C++ tests as plain text, one member a line:
//   record shop|gallery
//   <member> <value>            int values in decimal
//   <member> <count> <v>...     lists
// where a string is "~" for null or "x" followed by its UTF-8 bytes in hex.
//
//   Halyard.exe dump FILE            print the record in FILE (exit 3: another type, 4: unreadable)
//   Halyard.exe write TEXT OUT       save the record described in TEXT
//   Halyard.exe foreign KIND OUT     save a root of another type (KIND: list, class)
//   Halyard.exe bench FILE N         time N loads and N saves of FILE in memory
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace HalyardNamespace {

public class ShopModule {
    [Serializable]
    public class SaveData {
        public long coins;
        public List<string> unlockedItems = new List<string>();
        public List<string> equippedItems = new List<string>();
        public string nextFreeUnlock;
        public int nextFreeUnlockProgress;
    }
}

public class GalleryModule {
    [Serializable]
    public class SaveData {
        public List<string> passedLevels = new List<string>();
        public List<int> highscores = new List<int>();
        public int activeLevelIndex;
        public string activeLevelID;
        public int stage;
        public int checkpoint;
        public int totalPlayedLevelCount;
    }
}

public class OtherModule {
    [Serializable]
    public class SaveData {
        public long coins = 7;
    }
}

static class SaveFixtures {
    static string Str(string s) {
        if (s == null) return "~";
        var sb = new StringBuilder("x");
        foreach (byte b in Encoding.UTF8.GetBytes(s)) sb.Append(b.ToString("x2"));
        return sb.ToString();
    }

    static string ParseStr(string t) {
        if (t == "~") return null;
        if (t.Length == 0 || t[0] != 'x') throw new FormatException("bad string token " + t);
        var bytes = new byte[(t.Length - 1) / 2];
        for (int i = 0; i < bytes.Length; ++i) bytes[i] = Convert.ToByte(t.Substring(1 + 2 * i, 2), 16);
        // Interned like the game's item IDs, so equal strings are one object in the file.
        return string.Intern(Encoding.UTF8.GetString(bytes));
    }

    static string Line(string name, List<string> list) {
        var sb = new StringBuilder(name + " " + list.Count);
        foreach (var s in list) sb.Append(" ").Append(Str(s));
        return sb.ToString();
    }

    static string Line(string name, List<int> list) {
        var sb = new StringBuilder(name + " " + list.Count);
        foreach (var n in list) sb.Append(" ").Append(n);
        return sb.ToString();
    }

    static string Dump(object o) {
        var sb = new StringBuilder();
        var shop = o as ShopModule.SaveData;
        var gallery = o as GalleryModule.SaveData;
        if (shop != null) {
            sb.Append("record shop\n");
            sb.Append("coins " + shop.coins + "\n");
            sb.Append(Line("unlockedItems", shop.unlockedItems) + "\n");
            sb.Append(Line("equippedItems", shop.equippedItems) + "\n");
            sb.Append("nextFreeUnlock " + Str(shop.nextFreeUnlock) + "\n");
            sb.Append("nextFreeUnlockProgress " + shop.nextFreeUnlockProgress + "\n");
        } else if (gallery != null) {
            sb.Append("record gallery\n");
            sb.Append(Line("passedLevels", gallery.passedLevels) + "\n");
            sb.Append(Line("highscores", gallery.highscores) + "\n");
            sb.Append("activeLevelIndex " + gallery.activeLevelIndex + "\n");
            sb.Append("activeLevelID " + Str(gallery.activeLevelID) + "\n");
            sb.Append("stage " + gallery.stage + "\n");
            sb.Append("checkpoint " + gallery.checkpoint + "\n");
            sb.Append("totalPlayedLevelCount " + gallery.totalPlayedLevelCount + "\n");
        } else {
            return null;
        }
        return sb.ToString();
    }

    static object Parse(string path) {
        var fields = new Dictionary<string, string[]>();
        foreach (var raw in File.ReadAllLines(path)) {
            var parts = raw.Trim().Split(' ');
            if (parts.Length == 0 || parts[0].Length == 0) continue;
            var rest = new string[parts.Length - 1];
            Array.Copy(parts, 1, rest, 0, rest.Length);
            fields[parts[0]] = rest;
        }
        Func<string, long> num = k => long.Parse(fields[k][0]);
        Func<string, string> str = k => ParseStr(fields[k][0]);
        Func<string, List<string>> strs = k => {
            var l = new List<string>();
            int n = int.Parse(fields[k][0]);
            for (int i = 0; i < n; ++i) l.Add(ParseStr(fields[k][1 + i]));
            return l;
        };
        if (fields["record"][0] == "shop") {
            var d = new ShopModule.SaveData();
            d.coins = num("coins");
            d.unlockedItems = strs("unlockedItems");
            d.equippedItems = strs("equippedItems");
            d.nextFreeUnlock = str("nextFreeUnlock");
            d.nextFreeUnlockProgress = (int)num("nextFreeUnlockProgress");
            return d;
        }
        var g = new GalleryModule.SaveData();
        g.passedLevels = strs("passedLevels");
        int count = int.Parse(fields["highscores"][0]);
        for (int i = 0; i < count; ++i) g.highscores.Add(int.Parse(fields["highscores"][1 + i]));
        g.activeLevelIndex = (int)num("activeLevelIndex");
        g.activeLevelID = str("activeLevelID");
        g.stage = (int)num("stage");
        g.checkpoint = (int)num("checkpoint");
        g.totalPlayedLevelCount = (int)num("totalPlayedLevelCount");
        return g;
    }

    static void Save(object o, string path) {
        using (var f = File.Create(path)) new BinaryFormatter().Serialize(f, o);
    }

    static int Main(string[] args) {
        try {
            switch (args[0]) {
                case "dump": {
                    object o;
                    try {
                        using (var f = File.OpenRead(args[1])) o = new BinaryFormatter().Deserialize(f);
                    } catch (Exception e) {
                        Console.Error.WriteLine(e.GetType().Name + ": " + e.Message);
                        return 4;
                    }
                    var text = Dump(o);
                    if (text == null) {
                        Console.Error.WriteLine("another type: " + o.GetType().FullName);
                        return 3;
                    }
                    Console.Out.Write(text);
                    return 0;
                }
                case "write": Save(Parse(args[1]), args[2]); return 0;
                case "foreign":
                    if (args[1] == "list") Save(new List<string> { "a", "b" }, args[2]);
                    else Save(new OtherModule.SaveData(), args[2]);
                    return 0;
                case "bench": {
                    var bytes = File.ReadAllBytes(args[1]);
                    int n = int.Parse(args[2]);
                    var bf = new BinaryFormatter();
                    object o = bf.Deserialize(new MemoryStream(bytes));
                    for (int i = 0; i < n / 10 + 1; ++i) bf.Deserialize(new MemoryStream(bytes));  // warm up
                    var sw = Stopwatch.StartNew();
                    for (int i = 0; i < n; ++i) o = bf.Deserialize(new MemoryStream(bytes));
                    double load = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
                    sw.Restart();
                    for (int i = 0; i < n; ++i) {
                        var m = new MemoryStream();
                        bf.Serialize(m, o);
                    }
                    double save = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
                    Console.Out.WriteLine("load_us " + load.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) +
                                          " save_us " + save.ToString("F2", System.Globalization.CultureInfo.InvariantCulture));
                    return 0;
                }
            }
        } catch (Exception e) {
            Console.Error.WriteLine(e.ToString());
            return 1;
        }
        Console.Error.WriteLine("usage: Halyard.exe dump|write|foreign|bench ...");
        return 1;
    }
}

}  // namespace HalyardNamespace
