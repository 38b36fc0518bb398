/*
 * MapEditor maps in Tiled: the map format "MapEditor map (*.map)" (short name "mapeditor")
 * for Tiled 1.8's scripting API. It holds no reader or writer of the .map file of its own:
 * reading runs "zmap tmx export" into a private temporary folder and reads that TMX with
 * Tiled's own TMX format; writing writes Tiled's TMX into such a folder and runs
 * "zmap tmx import" into the .map, which zmap replaces whole or leaves as it was. The folder is
 * removed before the call returns, whatever happened.
 *
 * What zmap refuses is the save's error, which Tiled shows; zmap's warnings (what the .map
 * cannot keep) go to Tiled's console and, in the window, to a dialog as well.
 *
 * The build writes this file with MAPEDITOR_BUILT_ZMAP filled in for a copy in a build tree;
 * the installed copy has it empty and finds zmap on PATH or in /usr/bin.
 */
(function () {
    "use strict";

    var kBuiltZmap = "@MAPEDITOR_BUILT_ZMAP@";
    // The build's tile set (config.ini and land/); empty in the installed copy, which takes the
    // config.ini installed beside its own folder.
    var kBuiltTiles = "@MAPEDITOR_BUILT_TILES@";
    // This file's path, which Tiled gives only while it loads the file.
    var kThisFile = typeof __filename === "string" ? __filename : "";
    var kInstalledZmap = "/usr/bin/zmap";
    // A full map takes zmap well under a second either way; a zmap still running after this
    // long is stuck, and Tiled must not wait for it.
    var kZmapTimeoutMs = 60000;
    var kProbeTimeoutMs = 10000;

    // In "tiled --export-map" there is no window: no dialogs, and the console is stderr.
    var windowed = tiled.mapEditor !== null;

    function warn(text) {
        if (windowed) {
            tiled.warn(text);
        } else {
            console.warn(text);
        }
    }

    // The error of a save: Tiled shows what write() returns in its error box, but prints
    // nothing of it under --export-map; the console gets it in both.
    function fail(text) {
        if (windowed) {
            tiled.error(text);
        } else {
            console.error(text);
        }
        return text;
    }

    // Runs `program` with `args`, waiting at most `timeout` ms; a program that cannot start
    // or does not end in time is an error, never a hang.
    function run(program, args, timeout) {
        var process = new Process();
        if (!process.start(program, args)) {
            throw new Error("MapEditor: cannot start " + program);
        }
        if (!process.waitForFinished(timeout)) {
            process.kill();
            process.waitForFinished(5000);
            process.close();
            throw new Error("MapEditor: " + program + " did not finish within " +
                            timeout / 1000 + " seconds and was stopped");
        }
        var result = {
            code: process.exitCode,
            out: process.readStdOut(),
            err: process.readStdErr(),
        };
        process.close();
        return result;
    }

    // ---- zmap ----

    var foundZmap = null;

    function candidates() {
        var list = [];
        if (kBuiltZmap.charAt(0) === "/") {
            list.push(kBuiltZmap); // the zmap of the build this copy belongs to
        }
        var path = new Process().getEnv("PATH") || "";
        // Only absolute entries: a relative one would find a zmap beside whatever folder Tiled
        // runs in.
        path.split(":").forEach(function (dir) {
            if (dir.charAt(0) === "/") {
                list.push(dir.replace(/\/+$/, "") + "/zmap");
            }
        });
        list.push(kInstalledZmap);
        return list;
    }

    // The zmap to run: the first candidate that is there and answers "zmap --version".
    function zmap() {
        if (foundZmap !== null && File.exists(foundZmap)) {
            return foundZmap;
        }
        foundZmap = null;
        var tried = [];
        var list = candidates();
        for (var i = 0; i < list.length; ++i) {
            if (!File.exists(list[i]) || tried.indexOf(list[i]) >= 0) {
                continue;
            }
            tried.push(list[i]);
            var probe;
            try {
                probe = run(list[i], ["--version"], kProbeTimeoutMs);
            } catch (error) {
                throw new Error("MapEditor: zmap at " + list[i] + " is not usable: " +
                                String(error.message || error).replace(/^MapEditor: /, ""));
            }
            if (probe.code !== 0 || !/^zmap /.test(probe.out)) {
                throw new Error("MapEditor: zmap at " + list[i] + " is not usable: " +
                                "\"zmap --version\" gave status " + probe.code + " " +
                                (probe.err.trim() || probe.out.trim()));
            }
            foundZmap = list[i];
            return foundZmap;
        }
        throw new Error("MapEditor: zmap is not installed: it is neither on PATH nor in " +
                        "/usr/bin (install the package mapeditor, or see README, " +
                        "\"Editing in Tiled\")");
    }

    function environment(name) {
        return new Process().getEnv(name) || "";
    }

    // `path` with every link resolved, or "" when it is not there.
    function resolved(path) {
        var found = run("/usr/bin/readlink", ["-e", "--", path], kProbeTimeoutMs);
        return found.code === 0 ? found.out.replace(/\n$/, "") : "";
    }

    // The config.ini of the installed tile set, which tells how many tiles the editor loads.
    function installedConfig() {
        if (kBuiltTiles.charAt(0) === "/") {
            return kBuiltTiles + "/config.ini";
        }
        var self = kThisFile === "" ? "" : resolved(kThisFile);
        return self === "" ? "" : self.replace(/\/[^/]*\/[^/]*$/, "") + "/config.ini";
    }

    // The tile set zmap is to use, as its arguments and where its pictures really are:
    // MAPEDITOR_TILES when it names one (as --tiles DIR); else the land of the editor's
    // workspace (MAPEDITOR_WORKSPACE, by default ~/MapEditor), which the editor paints with,
    // given to zmap as a tile set in `dir` of the installed config.ini and a link to that land;
    // else none, and zmap takes its own.
    function tileSet(dir) {
        var named = environment("MAPEDITOR_TILES");
        if (named !== "") {
            return {args: ["--tiles", named], seen: "", real: ""};
        }
        var home = environment("HOME");
        var workspace = environment("MAPEDITOR_WORKSPACE") || (home ? home + "/MapEditor" : "");
        var config = installedConfig();
        if (workspace === "" || config === "" || !File.exists(workspace + "/land/0.png") ||
            !File.exists(config)) {
            return {args: [], seen: "", real: ""};
        }
        var land = resolved(workspace + "/land");
        var tiles = dir + "/tiles";
        File.makePath(tiles);
        if (land === "" || !File.copy(config, tiles + "/config.ini") ||
            run("/bin/ln", ["-s", "--", land, tiles + "/land"], kProbeTimeoutMs).code !== 0) {
            throw new Error("MapEditor: cannot use the tile set of the workspace " + workspace);
        }
        return {args: ["--tiles", tiles], seen: tiles + "/land/", real: land + "/"};
    }

    // zmap's message, with the temporary file's name and line, which mean nothing to the
    // designer, taken out.
    function zmapText(text, tmx) {
        return text.split(tmx).join("\u0001").replace(/\u0001(:\d+)?: /g, "").trim();
    }

    // ---- the temporary folder ----

    function withTemporaryFolder(work) {
        var mktemp = File.exists("/usr/bin/mktemp") ? "/usr/bin/mktemp" : "mktemp";
        var made = run(mktemp, ["-d", "-t", "mapeditor-tiled.XXXXXXXXXX"], kProbeTimeoutMs);
        var dir = made.out.trim();
        if (made.code !== 0 || dir.charAt(0) !== "/") {
            throw new Error("MapEditor: cannot make a temporary folder: " + made.err.trim());
        }
        try {
            return work(dir);
        } finally {
            // rm removes the links in it without following them.
            var removed = run("/bin/rm", ["-rf", "--", dir], kProbeTimeoutMs);
            if (removed.code !== 0 || File.exists(dir)) {
                warn("MapEditor: cannot remove the temporary folder " + dir);
            }
        }
    }

    // ---- one tileset for every map ----

    // Tiled tells tilesets apart by their object (and by their file): every map read in this
    // session gets the one tileset of its tile set, so tiles copied from one map paste into
    // another as the same tiles. It is held inside the maps, not in a file, since the files
    // zmap writes are gone when the read returns; a map saved as TMX carries it along.
    var sharedTilesets = {};

    function shareTileset(map, tiles) {
        if (map.tilesets.length !== 1) {
            return;
        }
        var read = map.tilesets[0];
        var key = read.name + " " + read.tileWidth + "x" + read.tileHeight;
        // A picture of the workspace's land is named where it is, not through the link in the
        // temporary folder.
        var picture = function (tile) {
            var name = tile.imageFileName;
            return tiles.seen !== "" && name.indexOf(tiles.seen) === 0
                       ? tiles.real + name.substring(tiles.seen.length)
                       : name;
        };
        read.tiles.forEach(function (tile) {
            key += "\n" + tile.id + " " + picture(tile);
        });
        var shared = sharedTilesets[key];
        if (!shared) {
            shared = new Tileset(read.name);
            shared.setTileSize(read.tileWidth, read.tileHeight);
            var missing = [];
            var next = 0;
            read.tiles.forEach(function (tile) {
                // Ids are kept: a gap in the tile set is made and taken out again.
                while (next <= tile.id) {
                    var added = shared.addTile();
                    if (next < tile.id) {
                        missing.push(added);
                    } else {
                        added.imageFileName = picture(tile);
                    }
                    ++next;
                }
            });
            if (missing.length > 0) {
                shared.removeTiles(missing);
            }
            sharedTilesets[key] = shared;
        }
        map.replaceTileset(read, shared);
    }

    // ---- the format ----

    tiled.registerMapFormat("mapeditor", {
        name: "MapEditor map (*.map)",
        extension: "map",

        read: function (fileName) {
            var program = zmap();
            return withTemporaryFolder(function (dir) {
                var tmx = dir + "/map.tmx";
                var tiles = tileSet(dir);
                var exported = run(program, ["tmx", "export", fileName, tmx].concat(tiles.args),
                                   kZmapTimeoutMs);
                // Tiled shows (and prints) the error of a read itself.
                if (exported.code !== 0) {
                    throw new Error(zmapText(exported.err, tmx) ||
                                    "zmap tmx export failed with status " + exported.code);
                }
                var map = tiled.mapFormat("tmx").read(tmx);
                if (!map) {
                    throw new Error("MapEditor: Tiled cannot read the map zmap exported");
                }
                shareTileset(map, tiles);
                return map;
            });
        },

        write: function (map, fileName) {
            var program;
            try {
                program = zmap();
            } catch (error) {
                return fail(String(error.message || error));
            }
            try {
                return withTemporaryFolder(function (dir) {
                    var tmx = dir + "/map.tmx";
                    var error = tiled.mapFormat("tmx").write(map, tmx);
                    if (error) {
                        return fail("MapEditor: Tiled cannot write the map as TMX: " + error);
                    }
                    var imported = run(program, ["tmx", "import", tmx, fileName],
                                       kZmapTimeoutMs);
                    if (imported.code !== 0) {
                        return fail(zmapText(imported.err, tmx) ||
                                    "zmap tmx import failed with status " + imported.code);
                    }
                    var warnings = zmapText(imported.err, tmx);
                    if (warnings !== "") {
                        warnings.split("\n").forEach(warn);
                        if (windowed) {
                            tiled.alert("Saved " + fileName + ", but the .map file cannot " +
                                            "keep everything of the map:\n\n" + warnings,
                                        "MapEditor map saved");
                        }
                    }
                    return "";
                });
            } catch (error) {
                return fail(String(error.message || error));
            }
        },
    });
})();
