-- Drives VORN Compressor inside Ardour's headless Lua session tool.
--
--   ardour7-lua -X host-test.lua PHASE WORKDIR
--
-- Phases, each its own process, in this order:
--   create          build a session (sine -> VORN Compressor -> master), set
--                   every parameter, let it play a moment, save
--   reload          open the saved session, check the parameters came back,
--                   export the take "compressed"
--   program         open the saved session, select the VST3 program "Snare",
--                   check every parameter the host reads back; not saved
--   bypassed, compressor-off, dry
--                   open the session, change one thing, export that take,
--                   close without saving
--   judge           read the takes (no session) and compare them
-- Each result is one line "CHECK <name> PASS|FAIL <detail>"; a phase that ran to
-- its end prints "PHASE-DONE <phase>" last. ardour7-lua exits 0 even when a
-- script raises an error: the caller relies on these lines, not on the exit code.
--
-- Every export comes from a session loaded from disk, one export per process.
-- Ardour 7.3's SimpleExport writes only an empty file when run a second time,
-- and corrupts its heap when a second one is made in the same session, when one
-- is destroyed while the session runs, or (about one run in four) when it
-- exports right after a plug-in was added to the running session. So the
-- exporter is kept alive until the session closes, and the session that is
-- built is only saved.

-- Line-buffered, so the lines printed before a crash reach the log.
io.stdout:setvbuf ("line")

local PHASE = arg[1]
local WORK = arg[2]
local SESSION_DIR = WORK .. "/session"
local SESSION_NAME = "host-test"
local EXPORT_DIR = WORK .. "/export"
local PRESET_UUID = "b4fe627a-e2f9-4478-88ce-bba080619d82" -- host-test-float.preset
local RATE = 48000
local TAKE_SAMPLES = 2 * RATE
local SETTLE_SAMPLES = RATE / 2 -- attack, release and the generator's own smoothing settle in here
local TRACK_NAME = "signal"
local PLUGIN_NAME = "VORN Compressor"
local PLUGIN_VENDOR = "VORN Audio"
local SINE_HZ = 1000
local SINE_DB = -6 -- peak; about -9 dBFS RMS
-- The engine runs this long after a session opens and before a save, so the
-- plug-in has been activated and has processed what was set: a VST3 component
-- takes a host's change at its next process call.
local SETTLE_SECONDS = 0.5

-- Plain value -> normalised value as the plug-in's ranges define them:
-- ((v - lo) / (hi - lo)) ^ skew, choices as index / (count - 1).
local function skewed (v, lo, hi, skew) return ((v - lo) / (hi - lo)) ^ skew end
local function choice (index, count) return index / (count - 1) end

-- Every parameter gets a value that is not its default where that does not
-- change the level the compression check relies on (input, output, mix,
-- character stay neutral). Top Down, threshold -30 dB, 20:1, gain mode Off.
local SETTINGS = {
	{ "Input",        0.5 },
	{ "Threshold",    skewed (-30, -30, 0, 1) },
	{ "Weight",       skewed (60, 0, 100, 1) },
	{ "Output",       0.5 },
	{ "Attack",       skewed (10, 0.5, 50, 0.35) },
	{ "Release",      skewed (400, 40, 1200, 0.4) },
	{ "Ratio",        choice (3, 5) },
	{ "Mix",          1.0 },
	{ "SC HPF",       skewed (120, 0, 300, 0.6) },
	{ "Compressor",   1.0 },
	{ "Character",    choice (1, 3) },
	{ "Gain Mode",    choice (0, 3) },
	{ "Bypass",       0.0 },
	{ "Mode",         choice (0, 2) },
	{ "Up Threshold", skewed (-40, -60, -6, 1) },
	{ "Up Floor",     skewed (-60, -72, -20, 1) },
	{ "Up Range",     skewed (12, 0, 24, 1) },
	{ "Up Ratio",     skewed (3, 1.2, 4, 0.6) },
	{ "Up Focus",     skewed (-20, -100, 100, 1) },
	{ "Up Release",   skewed (300, 20, 1000, 0.45) },
	{ "Up Det. HPF",  skewed (150, 0, 300, 0.6) },
	{ "Up Mix",       skewed (75, 0, 100, 1) },
}
-- The plug-in snaps values to its own steps (0.01 ms, 1 Hz, ...): allow that.
local VALUE_TOLERANCE = 5e-4

local checks_failed = 0
local function check (name, ok, detail)
	print (string.format ("CHECK %s %s %s", name, ok and "PASS" or "FAIL", detail or ""))
	if not ok then checks_failed = checks_failed + 1 end
	return ok
end

local function fatal (msg) error (msg, 2) end

local function db (x) if x <= 0 then return -math.huge end return 20 * math.log (x, 10) end

-- Minimal RIFF/WAVE reader for what the export preset writes (32-bit float,
-- also WAVE_FORMAT_EXTENSIBLE); returns the RMS and peak over the settled part.
local function analyse_wav (path)
	local f = io.open (path, "rb")
	if not f then return nil, "missing " .. path end
	local d = f:read ("a")
	f:close ()
	if #d < 12 or d:sub (1, 4) ~= "RIFF" or d:sub (9, 12) ~= "WAVE" then return nil, "not a WAV file" end
	local pos, fmt, data_pos, data_len = 13, nil, nil, nil
	while pos + 8 <= #d + 1 do
		local id = d:sub (pos, pos + 3)
		local size = string.unpack ("<I4", d, pos + 4)
		if id == "fmt " then
			local tag, channels, rate, _, align, bits = string.unpack ("<I2I2I4I4I2I2", d, pos + 8)
			if tag == 0xFFFE and size >= 40 then tag = string.unpack ("<I2", d, pos + 8 + 24) end
			fmt = { tag = tag, channels = channels, rate = rate, align = align, bits = bits }
		elseif id == "data" then
			data_pos, data_len = pos + 8, math.min (size, #d - pos - 7)
		end
		pos = pos + 8 + size + (size % 2)
	end
	if not fmt or not data_pos then return nil, "no fmt or data chunk" end
	if fmt.tag ~= 3 or fmt.bits ~= 32 then return nil, string.format ("format %d/%d bit, expected float", fmt.tag, fmt.bits) end
	local frames = data_len // fmt.align
	local sum, peak, count, bad = 0.0, 0.0, 0, 0
	local p = data_pos
	for frame = 0, frames - 1 do
		for _ = 1, fmt.channels do
			local v = string.unpack ("<f", d, p)
			p = p + 4
			if v ~= v or v == math.huge or v == -math.huge then
				bad = bad + 1
			elseif frame >= SETTLE_SAMPLES then
				sum = sum + v * v
				count = count + 1
				if math.abs (v) > peak then peak = math.abs (v) end
			end
		end
	end
	if count == 0 then return nil, "too short: " .. frames .. " frames" end
	return { rms = math.sqrt (sum / count), peak = peak, frames = frames, channels = fmt.channels,
	         rate = fmt.rate, non_finite = bad }
end

local function take_path (name) return EXPORT_DIR .. "/" .. name .. ".wav" end

local exporter = nil
local session_open = false

local function export_take (name)
	os.remove (take_path (name))
	if exporter then fatal ("one export per session") end
	exporter = Session:simple_export ()
	local e = exporter
	if not e:set_preset (PRESET_UUID) then fatal ("export preset " .. PRESET_UUID .. " not found") end
	e:set_folder (EXPORT_DIR)
	e:set_name (name)
	e:set_range (0, TAKE_SAMPLES)
	if not e:run_export () then fatal ("export of take '" .. name .. "' failed") end
	local f = io.open (take_path (name), "rb")
	if not f then fatal ("export of take '" .. name .. "' wrote no " .. take_path (name)) end
	f:close ()
	print ("exported " .. take_path (name))
end

-- Parameter index by name; fails unless every expected parameter is there.
local function parameter_map (proc)
	local plugin = proc:to_plugininsert ():plugin (0)
	local map, names = {}, {}
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (i) then
			map[plugin:parameter_label (i)] = i
			names[#names + 1] = plugin:parameter_label (i)
		end
	end
	local missing = {}
	for _, s in ipairs (SETTINGS) do
		if map[s[1]] == nil then missing[#missing + 1] = s[1] end
	end
	return map, missing, names
end

local function set_param (proc, map, name, value)
	if not ARDOUR.LuaAPI.set_processor_param (proc, map[name], value) then
		fatal ("cannot set " .. name)
	end
end

local function get_param (proc, map, name)
	return (ARDOUR.LuaAPI.get_processor_param (proc, map[name], true))
end

local function find_track ()
	local route = Session:route_by_name (TRACK_NAME)
	if route:isnil () then fatal ("track '" .. TRACK_NAME .. "' not found") end
	return route
end

local function find_plugin (route)
	for i = 0, 8 do
		local proc = route:nth_plugin (i)
		if proc:isnil () then break end
		if proc:display_name () == PLUGIN_NAME then return proc end
	end
	return nil
end

local function start_engine ()
	if not AudioEngine:set_backend ("None (Dummy)", "", "") then fatal ("no Dummy backend") end
end

local function open_session (checked)
	start_engine ()
	if not load_session (SESSION_DIR, SESSION_NAME) then fatal ("cannot load session from " .. SESSION_DIR) end
	session_open = true
	sleep (SETTLE_SECONDS)
	local proc = find_plugin (find_track ())
	if checked then check ("reload", proc ~= nil, "plug-in back on track '" .. TRACK_NAME .. "' in a new process") end
	if not proc then fatal ("plug-in missing from track '" .. TRACK_NAME .. "'") end
	return proc
end

local function phase_create ()
	start_engine ()
	if not create_session (SESSION_DIR, SESSION_NAME, RATE) then fatal ("cannot create session in " .. SESSION_DIR) end
	session_open = true

	-- Ardour only knows the plug-in through the scanner's cache.
	local found = 0
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == ARDOUR.PluginType.VST3 and p.name == PLUGIN_NAME and p.creator == PLUGIN_VENDOR then
			found = found + 1
		end
	end
	if not check ("scan", found == 1, string.format ("%d VST3 plug-in(s) named '%s' by '%s'", found, PLUGIN_NAME, PLUGIN_VENDOR)) then
		fatal ("plug-in not found by Ardour")
	end

	local tracks = Session:new_audio_track (2, 2, nil, 1, TRACK_NAME, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fatal ("cannot create a track") end
	local track = tracks:front ()

	-- The track has no regions: a generator at the head of its chain is the signal.
	local gen = ARDOUR.LuaAPI.new_luaproc (Session, "SinGen")
	if gen:isnil () then fatal ("no SinGen generator") end
	if track:add_processor_by_index (gen, 0, nil, true) ~= 0 then fatal ("cannot add the generator") end
	ARDOUR.LuaAPI.set_processor_param (gen, 0, SINE_HZ)
	ARDOUR.LuaAPI.set_processor_param (gen, 1, SINE_DB)

	local proc = ARDOUR.LuaAPI.new_plugin (Session, PLUGIN_NAME, ARDOUR.PluginType.VST3, "")
	local loaded = not proc:isnil () and track:add_processor_by_index (proc, 1, nil, true) == 0
	if not check ("load", loaded, "plug-in instantiated and inserted after the generator") then
		fatal ("cannot insert the plug-in")
	end

	local map, missing, names = parameter_map (proc)
	if not check ("parameters", #missing == 0 and #names == #SETTINGS,
		string.format ("%d input parameters, missing: %s", #names, #missing == 0 and "none" or table.concat (missing, ", "))) then
		fatal ("parameter set differs")
	end
	for _, s in ipairs (SETTINGS) do set_param (proc, map, s[1], s[2]) end
	sleep (SETTLE_SECONDS)

	if Session:save_state ("", false, false, false, false, false) ~= 0 then fatal ("cannot save the session") end
	local state = SESSION_DIR .. "/" .. SESSION_NAME .. ".ardour"
	local f = io.open (state, "rb")
	check ("save", f ~= nil, state)
	if f then f:close () end
end

local function phase_reload ()
	local proc = open_session (true)

	local map, missing = parameter_map (proc)
	if #missing > 0 then fatal ("parameters missing after reload: " .. table.concat (missing, ", ")) end
	local wrong = {}
	for _, s in ipairs (SETTINGS) do
		local v = get_param (proc, map, s[1])
		if math.abs (v - s[2]) > VALUE_TOLERANCE then
			wrong[#wrong + 1] = string.format ("%s=%.5f (set %.5f)", s[1], v, s[2])
		end
	end
	check ("state-roundtrip", #wrong == 0,
		#wrong == 0 and string.format ("all %d parameters came back", #SETTINGS) or table.concat (wrong, "; "))

	export_take ("compressed")
end

-- The host selects the VST3 program "Snare" the way Ardour's preset menu does and reads
-- every parameter back: the program's nine values, and the saved settings everywhere else.
-- Never saved.
local PROGRAM_NAME = "Snare"
local PROGRAM_VALUES = {
	Attack = skewed (1.2, 0.5, 50, 0.35), Release = skewed (80, 40, 1200, 0.4), Ratio = choice (2, 5),
	["SC HPF"] = skewed (60, 0, 300, 0.6), Mix = 1.0, Weight = skewed (60, 0, 100, 1),
	Character = choice (2, 3), Compressor = 1.0, Threshold = skewed (-20, -30, 0, 1),
}

local function phase_program ()
	local proc = open_session ()
	local map = parameter_map (proc)
	local plugin = proc:to_plugininsert ():plugin (0)
	local preset = plugin:preset_by_label (PROGRAM_NAME)
	if not preset then fatal ("no preset '" .. PROGRAM_NAME .. "'") end
	if not plugin:load_preset (preset) then fatal ("cannot load preset '" .. PROGRAM_NAME .. "'") end
	sleep (SETTLE_SECONDS)

	local wrong = {}
	for _, s in ipairs (SETTINGS) do
		local expected = PROGRAM_VALUES[s[1]] or s[2]
		local v = get_param (proc, map, s[1])
		if math.abs (v - expected) > VALUE_TOLERANCE then
			wrong[#wrong + 1] = string.format ("%s=%.5f (expected %.5f)", s[1], v, expected)
		end
	end
	check ("program-change", #wrong == 0,
		#wrong == 0 and string.format ("'%s' read back in all %d parameters", PROGRAM_NAME, #SETTINGS) or table.concat (wrong, "; "))
end

-- A reference take from the saved session with one change, never saved.
local function phase_take (name)
	local proc = open_session ()
	local map = parameter_map (proc)
	if name == "bypassed" then
		set_param (proc, map, "Bypass", 1.0)
	elseif name == "compressor-off" then
		set_param (proc, map, "Compressor", 0.0)
	elseif name == "dry" then
		proc:deactivate () -- Ardour takes the plug-in out of the chain
	end
	export_take (name)
end

local function phase_judge ()
	local takes = {}
	local problems = {}
	for _, name in ipairs ({ "dry", "compressed", "bypassed", "compressor-off" }) do
		local a, err = analyse_wav (take_path (name))
		if not a then
			problems[#problems + 1] = name .. ": " .. err
		else
			takes[name] = a
			print (string.format ("take %-15s rms %7.2f dBFS  peak %7.2f dBFS  %d frames  %d ch  %d Hz  %d non-finite",
				name, db (a.rms), db (a.peak), a.frames, a.channels, a.rate, a.non_finite))
			if a.non_finite > 0 then problems[#problems + 1] = name .. ": non-finite samples" end
			if a.channels ~= 2 or a.rate ~= RATE or a.frames < TAKE_SAMPLES then
				problems[#problems + 1] = name .. ": unexpected layout"
			end
			if db (a.rms) < -40 then problems[#problems + 1] = name .. ": silent" end
		end
	end
	if not check ("export-audio", #problems == 0, #problems == 0 and "all takes present, finite, stereo, full length, not silent"
		or table.concat (problems, "; ")) then
		return
	end

	local function near (a, b, tol) return math.abs (a - b) <= tol end
	local dry = db (takes["dry"].rms)
	local bypassed = db (takes["bypassed"].rms)
	check ("bypass-level", near (bypassed, dry, 0.5),
		string.format ("bypassed %.2f dB vs dry %.2f dB", bypassed, dry))

	local compressed = db (takes["compressed"].rms)

	-- The threshold sits about 20 dB under the sine at 20:1 with no make-up gain:
	-- the level must drop far more than 6 dB against both references.
	local off = db (takes["compressor-off"].rms)
	local need = 6.0
	check ("compression", compressed <= bypassed - need and compressed <= off - need,
		string.format ("compressed %.2f dB, bypassed %.2f dB, compressor off %.2f dB (needs %.1f dB less than both)",
			compressed, bypassed, off, need))
end

local PHASES = {
	create = phase_create,
	reload = phase_reload,
	program = phase_program,
	bypassed = function () phase_take ("bypassed") end,
	["compressor-off"] = function () phase_take ("compressor-off") end,
	dry = function () phase_take ("dry") end,
	judge = phase_judge,
}

local ok, err = xpcall (function ()
	local run = PHASES[PHASE or ""]
	if not run then fatal ("unknown phase '" .. tostring (PHASE) .. "'") end
	run ()
end, debug.traceback)

-- Lua must hold no track, route or processor once the session is gone: their
-- destructors would reach into the deleted session. The exporter alone stays
-- referenced until the session drops it.
collectgarbage ()
collectgarbage ()
if session_open then close_session () end

if not ok then
	print ("FATAL " .. tostring (err))
else
	print ("PHASE-DONE " .. PHASE .. " " .. checks_failed .. " failed")
end
