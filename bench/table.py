#!/usr/bin/env python3
"""Prints one table of every measure against its goal, from the results of one
run of scripts/bench: the Google Benchmark JSON files (NAME.json, one per
benchmark program) and program.txt (lines "key value" written by the program
measurements, a key repeated once per run).

usage: table.py RESULTS_FOLDER

Where a benchmark was repeated, its median over the repetitions is used;
counters named *_median_* are already medians of paired timings made inside
one benchmark (project and bare side in turn, in each iteration).
Exit status: 0 when every goal is met, 1 otherwise."""
import json
import os
import statistics
import sys

# --- The measures --------------------------------------------------------------
#
# project / bare: (results file, benchmark run name, value), value being
#   "time" (the benchmark's real time), "rate" (items per second) or a counter
#   name; or ("program", key) for a program measurement. bare None: the goal
#   is absolute and there is no bare side.
# unit: the unit the figures are shown in; a real time is converted to it,
#   a counter (which carries its own unit in its name) is multiplied by scale.
# goal:
#   ("max", X)        project <= X (in unit)
#   ("min", X)        project >= X
#   ("ratio_max", X)  project / bare <= X (times: the project at most X times bare)
#   ("share_min", X)  the project's share of the bare speed >= X (bare time /
#                     project time, or project rate / bare rate)
#   ("min_ref", X)    project rate / baseline rate >= X (the same server before
#                     and after its store grew)
#   ("le", REF)       project <= the value REF = (file, run name, value), same run
#   None              reported only
# higher: the value is a rate (higher is better); the ratio column then shows
#   the project's share of the bare rate.
# highest: take the highest value over the repetitions, not their median.
# also: (label, value name) of a second figure of the same benchmarks shown
#   beside each side's figure ("105.3 ms (p99 3.1 ms)"); the goal is judged
#   on the first.
# versus: what the comparison column holds when it is not bare code: "rule as
#   written" where it is the rule followed word for word; the cell says so.
# diagnostic: a figure that explains another line's; shown, never a goal.

MEASURES = [
    # Database layer and request manager (statement reuse, field access)
    dict(measure="Named insert ×10,000, one transaction (TRqAuto)", unit="ms",
         project=("reqmgr", "BM_InsertTransaction/iterations:15", "named_median_ms"),
         bare=("reqmgr", "BM_InsertTransaction/iterations:15", "sqlite3_median_ms"),
         goal=("share_min", 0.30)),
    dict(measure="Named insert ×1,000, autocommit (TRqAuto)", unit="ms",
         project=("reqmgr", "BM_InsertAutocommit/iterations:7", "named_median_ms"),
         bare=("reqmgr", "BM_InsertAutocommit/iterations:7", "sqlite3_median_ms"),
         goal=("share_min", 0.50)),
    dict(measure="Same select re-run ×10,000 (statement cache)", unit="ms", scale=1e-3,
         project=("dbaccess", "BM_RerunSelectVsBare/iterations:15", "layer_median_us"),
         bare=("dbaccess", "BM_RerunSelectVsBare/iterations:15", "bare_median_us"),
         goal=None),
    dict(measure="Map 5,000 message rows to records (TZ as run)", unit="ms", scale=1e-3,
         project=("dbaccess", "BM_MapMessagesVsBare/iterations:60", "layer_median_us"),
         bare=("dbaccess", "BM_MapMessagesVsBare/iterations:60", "bare_median_us"),
         goal=("ratio_max", 1.5)),
    dict(measure="Map 5,000 message rows to records (TZ=Europe/Paris)", unit="ms", scale=1e-3,
         project=("dbaccess_tz", "BM_MapMessagesVsBare/iterations:60", "layer_median_us"),
         bare=("dbaccess_tz", "BM_MapMessagesVsBare/iterations:60", "bare_median_us"),
         goal=("ratio_max", 1.5)),
    # Map frame
    dict(measure="Map pan 1920×1080 from disk: median step", unit="ms",
         project=("mapframe", "BM_MapFramePanFromDisk_FullHd/iterations:10/manual_time", "median_frame_ms"),
         bare=("mapframe", "BM_Baseline_BareTilesDecodedBefore_FullHd/iterations:10/manual_time", "median_frame_ms"),
         goal=("max", 4.0)),
    dict(measure="Map pan 1920×1080: slowest frame (any pan)", unit="ms",
         project=("mapframe", "BM_MapFramePanFromDisk_FullHd/iterations:10/manual_time", "max_frame_ms"),
         bare=("mapframe", "BM_Baseline_BareTilesDecodedBefore_FullHd/iterations:10/manual_time", "max_frame_ms"),
         also=("p99", "p99_frame_ms"),
         goal=("max", 16.0)),
    dict(measure="Map pan 1920×1080: slowest step, least of 10 pans", unit="ms",
         project=("mapframe", "BM_MapFramePanFromDisk_FullHd/iterations:10/manual_time", "max_step_least_ms"),
         bare=("mapframe", "BM_Baseline_BareTilesDecodedBefore_FullHd/iterations:10/manual_time", "max_step_least_ms"),
         diagnostic=True, goal=None),
    # Logger
    dict(measure="Log call, live stream to a drained pipe + file", unit="µs",
         project=("logger", "BM_LogCallLiveAndFile/1", "time"),
         bare=("logger", "BM_Baseline_SynchronousLiveLine/1", "time"),
         goal=("max", 2.0)),
    dict(measure="Log call, live stream to /dev/null + file", unit="µs",
         project=("logger", "BM_LogCallLiveAndFile/0", "time"),
         bare=("logger", "BM_Baseline_SynchronousLiveLine/0", "time"),
         goal=("max", 2.0)),
    # JSON
    dict(measure="JSON read: position payload", unit="µs",
         project=("json", "BM_Read_JsonToObject", "time"),
         bare=("json", "BM_Read_Baseline_QJsonDocument", "time"),
         goal=("le", ("json", "BM_Read_Lenient_QtParseReadObject", "time"), "previous reader")),
    dict(measure="JSON read: 200-record answer text", unit="µs",
         project=("json", "BM_Read_200RecordsText_JsonToObject", "time"),
         bare=("json", "BM_Read_200RecordsText_Baseline_QJsonDocument", "time"),
         goal=("le", ("json", "BM_Read_200RecordsText_Lenient_QtParseReadObject", "time"), "previous reader")),
    # REST client and test server
    dict(measure="REST calls/s, 200-row stats (vs bare Qt client)", unit="/s", higher=True,
         project=("restclient", "BM_Ratio_RestClient_to_Bare/iterations:1/real_time", "rest_calls/s"),
         bare=("restclient", "BM_Ratio_RestClient_to_Bare/iterations:1/real_time", "bareqt_calls/s"),
         goal=("share_min", 0.50)),
    dict(measure="Test server: 200-conversation lists, 16 clients", unit="req/s", higher=True,
         project=("testserver", "BM_Ratio_ConversationList_TestServer_to_Bare/iterations:1/real_time",
                  "test_requests/s"),
         bare=("testserver", "BM_Ratio_ConversationList_TestServer_to_Bare/iterations:1/real_time",
               "bare_requests/s"),
         goal=("share_min", 0.25)),
    dict(measure="Test server: posts after 100,000 msgs (bare: demo store)", unit="posts/s", higher=True,
         project=("testserver", "BM_Ratio_MessagePosts_After100000_to_Empty/iterations:1/real_time",
                  "posts/s_100000"),
         bare=("testserver", "BM_Ratio_MessagePosts_After100000_to_Empty/iterations:1/real_time",
               "posts/s_empty"),
         goal=("min_ref", 0.50)),
    # Chat bubbles (bare: the same texts laid out by bare text documents)
    dict(measure="Chat: load 1,000 bubbles", unit="ms",
         project=("chat", "ChargeChat/Bulles/1000/iterations:3/manual_time", "time"),
         bare=("chat", "ChargeChat/DocumentsNus/1000/iterations:3/manual_time", "time"),
         goal=("max", 300.0)),
    dict(measure="Chat: load 5,000 bubbles", unit="ms",
         project=("chat", "ChargeChat/Bulles/5000/iterations:3/manual_time", "time"),
         bare=("chat", "ChargeChat/DocumentsNus/5000/iterations:3/manual_time", "time"),
         goal=("max", 1500.0)),
    # The first load takes fresh memory; later repetitions reuse it: highest.
    dict(measure="Chat: resident memory added by 5,000 bubbles", unit="MB", highest=True,
         project=("chat", "ChargeChat/Bulles/5000/iterations:3/manual_time", "rss_added_MB"),
         bare=None, goal=None),
    dict(measure="Chat: one more bubble on 1,000", unit="ms",
         project=("chat", "AjouteUne/Bulle/iterations:50/manual_time", "time"),
         bare=("chat", "AjouteUne/DocumentNu/iterations:50/manual_time", "time"),
         goal=("max", 5.0)),
    dict(measure="Chat: width change of 1,000 bubbles", unit="ms",
         project=("chat", "ChangeLargeur/Bulles/iterations:10/manual_time", "time"),
         bare=("chat", "ChangeLargeur/DocumentsNus/iterations:10/manual_time", "time"),
         goal=("max", 100.0)),
    dict(measure="Chat: open a 20 KB message", unit="ms",
         project=("chat", "OuvreBulle/Bulle/20000/iterations:3/manual_time", "time"),
         bare=("chat", "OuvreBulle/DocumentNu/20000/iterations:3/manual_time", "time"),
         goal=None),
    dict(measure="Chat: open a 100 KB message", unit="ms",
         project=("chat", "OuvreBulle/Bulle/100000/iterations:3/manual_time", "time"),
         bare=("chat", "OuvreBulle/DocumentNu/100000/iterations:3/manual_time", "time"),
         goal=None),
    dict(measure="Chat: open a 1 MB message (UI thread)", unit="ms",
         project=("chat", "OuvreBulle/Bulle/1000000/iterations:3/manual_time", "time"),
         bare=("chat", "OuvreBulle/DocumentNu/1000000/iterations:3/manual_time", "time"),
         goal=("max", 1000.0)),
    dict(measure="Chat: longest UI stall while a 1 MB message opens", unit="ms", highest=True,
         project=("chat", "OuvreBulle/Bulle/1000000/iterations:3/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat screen: tap on a conversation holding 1 MB (UI thread)", unit="ms",
         project=("chat", "OuvreConversation/1000000/iterations:1/manual_time", "time"),
         bare=None, goal=("max", 1000.0)),
    dict(measure="Chat screen: longest UI stall in the second after that tap", unit="ms", highest=True,
         project=("chat", "OuvreConversation/1000000/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat screen: polls in that second (bare: the second before)", unit="polls/s", higher=True,
         project=("chat", "OuvreConversation/1000000/iterations:1/manual_time", "polls_after_open"),
         bare=("chat", "OuvreConversation/1000000/iterations:1/manual_time", "polls_before_open"),
         goal=("min_ref", 0.5)),
    # Dense formatting ("<b>x</b> <i>" repeated; DenseMot: "<b>x</b>y", one
    # word of format changes)
    dict(measure="Chat: longest UI stall, 1 MB of dense formatting opens", unit="ms", highest=True,
         project=("chat", "OuvreBulle/Dense/1000000/iterations:3/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat: 1 MB of dense formatting opens (UI thread; bare: plain document)", unit="ms",
         project=("chat", "OuvreBulle/Dense/1000000/iterations:3/manual_time", "time"),
         bare=("chat", "OuvreBulle/DenseDocumentNu/1000000/iterations:3/manual_time", "time"),
         goal=("max", 100.0)),
    dict(measure="Chat: longest UI stall, 22 KB of format changes in one word opens", unit="ms", highest=True,
         project=("chat", "OuvreBulle/DenseMot/22000/iterations:3/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat: longest UI stall, 1 MB of format changes in one word opens", unit="ms", highest=True,
         project=("chat", "OuvreBulle/DenseMot/1000000/iterations:3/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat: \"Afficher la suite\", dense 1 MB: slowest press", unit="ms", highest=True,
         project=("chat", "AfficheSuite/Dense/1000000/iterations:3/manual_time", "press_max_ms"),
         bare=None, also=("stall", "stall_max_ms"), goal=("max", 100.0)),
    dict(measure="Chat: \"Afficher la suite\", one-word 1 MB: slowest press", unit="ms", highest=True,
         project=("chat", "AfficheSuite/DenseMot/1000000/iterations:3/manual_time", "press_max_ms"),
         bare=None, also=("stall", "stall_max_ms"), goal=("max", 100.0)),
    dict(measure="Chat: presses until a dense 1 MB message shows whole", unit="presses",
         project=("chat", "AfficheSuite/Dense/1000000/iterations:3/manual_time", "presses"),
         bare=None, goal=None),
    dict(measure="Chat screen: dense 1 MB arrives in the open conversation, longest UI stall", unit="ms",
         highest=True,
         project=("chat", "Arrivee/Dense/1000000/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat screen: dense 1 MB arrives: post to bubble shown", unit="ms",
         project=("chat", "Arrivee/Dense/1000000/iterations:1/manual_time", "time"),
         bare=None, goal=None),
    dict(measure="Chat screen: polls from the post to 1 s after the bubble (bare: the 1.5 s before)", unit="polls",
         higher=True,
         project=("chat", "Arrivee/Dense/1000000/iterations:1/manual_time", "polls_after"),
         bare=("chat", "Arrivee/Dense/1000000/iterations:1/manual_time", "polls_before"),
         goal=None),
    dict(measure="Chat screen: tap on a conversation holding dense 1 MB, longest UI stall", unit="ms",
         highest=True,
         project=("chat", "OuvreConversation/Dense/1000000/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat screen: polls in the second after that tap (bare: before)", unit="polls/s", higher=True,
         project=("chat", "OuvreConversation/Dense/1000000/iterations:1/manual_time", "polls_after_open"),
         bare=("chat", "OuvreConversation/Dense/1000000/iterations:1/manual_time", "polls_before_open"),
         goal=("min_ref", 0.5)),
    # Piled-up combining marks (a letter and thousands of U+0301)
    dict(measure="Chat: longest UI stall, a letter and 100,000 marks opens", unit="ms", highest=True,
         project=("chat", "OuvreBulle/Marques/100000/iterations:3/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat: longest UI stall, a letter and 500,000 marks opens", unit="ms", highest=True,
         project=("chat", "OuvreBulle/Marques/500000/iterations:3/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat: \"Afficher la suite\", a letter and 100,000 marks: slowest press", unit="ms", highest=True,
         project=("chat", "AfficheSuite/Marques/100000/iterations:3/manual_time", "press_max_ms"),
         bare=None, also=("stall", "stall_max_ms"), goal=("max", 100.0)),
    dict(measure="Chat: \"Afficher la suite\", a letter and 500,000 marks: slowest press", unit="ms", highest=True,
         project=("chat", "AfficheSuite/Marques/500000/iterations:3/manual_time", "press_max_ms"),
         bare=None, also=("stall", "stall_max_ms"), goal=("max", 100.0)),
    dict(measure="Chat: \"Afficher la suite\", 500 KB of words with 50 marks a letter: slowest press", unit="ms",
         highest=True,
         project=("chat", "AfficheSuite/MotsMarques/500000/iterations:3/manual_time", "press_max_ms"),
         bare=None, also=("stall", "stall_max_ms"), goal=("max", 100.0)),
    dict(measure="Chat: presses until 500 KB of words with 50 marks a letter shows whole", unit="presses",
         project=("chat", "AfficheSuite/MotsMarques/500000/iterations:3/manual_time", "presses"),
         bare=None, goal=None),
    dict(measure="Chat screen: 100 messages of a letter and 5,000 marks arrive, longest UI stall", unit="ms",
         highest=True,
         project=("chat", "Arrivee/Marques/100/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat screen: tap on the conversation holding them, longest UI stall", unit="ms",
         highest=True,
         project=("chat", "OuvreConversation/Marques/100/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    # A refusal reason of 1 MB (one word)
    dict(measure="Chat screen: tap on a \"Non envoyé\" bubble with a 1 MB reason, longest UI stall", unit="ms",
         highest=True,
         project=("chat", "Refus/1048576/iterations:3/manual_time", "tap_stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Chat screen: hover on that bubble, longest UI stall", unit="ms", highest=True,
         project=("chat", "Refus/1048576/iterations:3/manual_time", "hover_stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    # Long conversations on a real window (virtual X server): opening, arrival, leaving
    dict(measure="Real window: open a conversation of 5,000 messages, longest UI stall", unit="ms", highest=True,
         project=("fenetre", "Ouvre/5000/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Real window: open a conversation of 10,000 messages, longest UI stall", unit="ms", highest=True,
         project=("fenetre", "Ouvre/10000/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Real window: 10,000 messages arrive in the open conversation, longest UI stall", unit="ms",
         highest=True, project=("fenetre", "Arrivee/10000/iterations:1/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Real window: memory added by opening 5,000 messages", unit="MB", highest=True,
         project=("fenetre", "Ouvre/5000/iterations:1/manual_time", "rss_added_MB"), bare=None, goal=None),
    dict(measure="Real window: memory added by opening 10,000 messages", unit="MB", highest=True,
         project=("fenetre", "Ouvre/10000/iterations:1/manual_time", "rss_added_MB"), bare=None, goal=None),
    dict(measure="Real window: memory added by 10,000 arriving (cache and server included)", unit="MB",
         highest=True, project=("fenetre", "Arrivee/10000/iterations:1/manual_time", "rss_added_MB"),
         bare=None, goal=None),
    dict(measure="Real window: memory kept a second after leaving 5,000 messages", unit="MB", highest=True,
         project=("fenetre", "Ouvre/5000/iterations:1/manual_time", "rss_kept_MB"), bare=None, goal=None),
    dict(measure="Real window: memory kept a second after leaving 10,000 messages", unit="MB", highest=True,
         project=("fenetre", "Ouvre/10000/iterations:1/manual_time", "rss_kept_MB"), bare=None, goal=None),
    dict(measure="Real window: memory kept after leaving 10,000 arrived (cache and server included)", unit="MB",
         highest=True, project=("fenetre", "Arrivee/10000/iterations:1/manual_time", "rss_kept_MB"),
         bare=None, goal=None),
    dict(measure="Real window: leaving a conversation of 10,000 messages (Retour)", unit="ms", highest=True,
         project=("fenetre", "Ouvre/10000/iterations:1/manual_time", "close_ms"),
         bare=None, goal=("max", 1000.0)),
    dict(measure="Real window: leaving 10,000 arrived messages (Retour)", unit="ms", highest=True,
         project=("fenetre", "Arrivee/10000/iterations:1/manual_time", "close_ms"),
         bare=None, goal=("max", 1000.0)),
    # The conversations screen under load (test server in process)
    dict(measure="Screen: longest UI stall, first load of 50,000 messages", unit="ms", highest=True,
         project=("ecran", "PremierChargement/50000/iterations:3/manual_time", "stall_max_ms"),
         bare=("ecran", "PremierChargementUnLot/50000/iterations:3/manual_time", "stall_max_ms"),
         versus="one hold, as before batches", goal=("max", 50.0)),
    dict(measure="Screen: first load of 50,000 messages, rate", unit="msg/s", higher=True,
         project=("ecran", "PremierChargement/50000/iterations:3/manual_time", "msg_per_s"),
         bare=("ecran", "PremierChargementUnLot/50000/iterations:3/manual_time", "msg_per_s"),
         versus="one hold, as before batches", goal=("share_min", 0.80)),
    dict(measure="Screen: 10,000 new conversations until listed", unit="ms",
         project=("ecran_dixmille", "DixMilleConversations/iterations:1/manual_time", "time"),
         bare=None, goal=None),
    dict(measure="Screen: all 10,000 new conversations listed (1 = yes)", unit="",
         project=("ecran_dixmille", "DixMilleConversations/iterations:1/manual_time", "listed"),
         bare=None, goal=("min", 1.0)),
    dict(measure="Screen: participants requests for one conversation, at most", unit="requests", highest=True,
         project=("ecran_dixmille", "DixMilleConversations/iterations:1/manual_time", "fetch_max"),
         bare=None, goal=("max", 1.0)),
    dict(measure="Screen: conversation loads at once, at most", unit="loads", highest=True,
         project=("ecran_dixmille", "DixMilleConversations/iterations:1/manual_time", "loads_max"),
         bare=None, goal=("max", 1.0)),
    dict(measure="Screen: pool threads after 10,000 conversations", unit="threads", highest=True,
         project=("ecran_dixmille", "DixMilleConversations/iterations:1/manual_time", "threads"),
         bare=None, goal=("max", 12.0)),
    dict(measure="Screen: resident memory 10,000 conversations added", unit="MB", highest=True,
         project=("ecran_dixmille", "DixMilleConversations/iterations:1/manual_time", "rss_added_MB"),
         bare=None, goal=("max", 100.0)),
    dict(measure="Screen: another device's message while posts keep failing, delay to its bubble", unit="ms",
         highest=True, project=("ecran", "ArriveePendantEchecs/iterations:3/manual_time", "time"),
         bare=None, goal=None),
    dict(measure="Screen: that delay, in polls (2 s each)", unit="polls", highest=True,
         project=("ecran", "ArriveePendantEchecs/iterations:3/manual_time", "polls"),
         bare=None, goal=("max", 2.0)),
    dict(measure="Screen: closing while the server holds every answer", unit="ms",
         project=("ecran", "FermetureServeurMuet/iterations:3/manual_time", "time"),
         bare=None, goal=("max", 1000.0)),
    dict(measure="Screen: longest UI stall at \"Envoyer\" on a cache held by another program", unit="ms",
         highest=True, project=("ecran", "EnvoyerCacheTenu/iterations:3/manual_time", "stall_max_ms"),
         bare=None, goal=("max", 50.0)),
    # Loading
    dict(measure="Load 10,000 new messages, whole load: rate", unit="msg/s", higher=True,
         project=("loading", "Charge/10000/manual_time", "rate"),
         bare=("loading", "ChargeBrute/10000/manual_time", "rate"),
         goal=("min", 10000.0)),
    dict(measure="Load 10,000 new messages, whole load: share of bare load", unit="msg/s", higher=True,
         project=("loading", "Charge/10000/manual_time", "rate"),
         bare=("loading", "ChargeBrute/10000/manual_time", "rate"),
         goal=("share_min", 0.20)),
    dict(measure="Load 10,000 new messages: its store step alone", unit="msg/s", higher=True,
         project=("loading", "Stocke/10000/real_time", "rate"),
         bare=("loading", "SqliteBrut/10000/real_time", "rate"),
         goal=None, diagnostic=True),
    dict(measure="Load bringing nothing new, 50,000 cached", unit="ms",
         project=("loading", "RienDeNouveau/50000/real_time", "time"),
         bare=("loading", "LitteralTousMessages/50000/real_time", "time"), versus="rule as written",
         goal=("max", 20.0)),
    dict(measure="One poll, 1,000 conversations, on the refresh thread (CPU, with the network thread)", unit="ms",
         project=("loading", "Passe/1000/manual_time", "time"),
         bare=("loading", "AppelStats/1000/manual_time", "time"),
         goal=("max", 5.0)),
    dict(measure="One poll, 1,000 conversations: the UI thread's share (CPU)", unit="ms",
         project=("loading", "Passe/1000/manual_time", "ui_cpu_ms"),
         bare=None, goal=("max", 5.0)),
    # The program (tools/screenshots under Xvfb, scripts/bench)
    dict(measure="Program start to login painted", unit="ms",
         project=("program", "demarrage_ms"), bare=("program", "plancher_ms"),
         goal=("max", 300.0)),
    dict(measure="Resident memory idle on the list (demo data)", unit="MB",
         project=("program", "rss_idle_mb"), bare=None, goal=("max", 80.0)),
    dict(measure="Resident memory, 50,000 cached + 1,000 open", unit="MB",
         project=("program", "rss_50k_mb"), bare=None, goal=("max", 150.0)),
    dict(measure="CPU idle on the list, Release build (/proc, polling every 2 s)", unit="%",
         project=("program", "cpu_idle_pct"), bare=None, goal=("max", 1.0)),
    dict(measure="CPU idle, a 5,000-message conversation open, one message never listed, Release build", unit="%",
         project=("program", "cpu_idle_5000_pct"), bare=None, goal=("max", 0.5)),
]

# --- Reading the results ---------------------------------------------------------

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
UNIT_NAMES = {"ns": "ns", "µs": "us", "ms": "ms", "s": "s"}


def load_benchmarks(folder):
    """{file: {run name: entry}}, the entry being the median aggregate when the
    benchmark was repeated, else its single run; the runs of every repetition
    are kept under "runs" (for measures taken as the highest of them)."""
    results = {}
    for name in os.listdir(folder):
        if not name.endswith(".json"):
            continue
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        runs = {}
        for b in data.get("benchmarks", []):
            run = b.get("run_name", b["name"])
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    runs.setdefault(run, {}).update(b)
            else:
                entry = runs.setdefault(run, {})
                entry.setdefault("runs", []).append(b)
                if "aggregate_name" not in entry:
                    entry.update({k: v for k, v in b.items()})
        results[name[:-5]] = runs
    return results


def load_program(folder):
    values = {}
    try:
        with open(os.path.join(folder, "program.txt"), encoding="utf-8") as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    try:
                        values.setdefault(parts[0], []).append(float(parts[1]))
                    except ValueError:
                        pass
    except OSError:
        pass
    return {k: statistics.median(v) for k, v in values.items()}


def value(ref, unit, scale, benches, program, highest=False):
    """The figure named by ref in the measure's unit, or None when it was not
    measured. A real time is turned into the unit from the benchmark's own time
    unit; a counter or a program figure is multiplied by scale. highest: the
    highest value of the repetitions instead of their median."""
    if ref[0] == "program":
        return program.get(ref[1])
    entry = benches.get(ref[0], {}).get(ref[1])
    if entry is None or entry.get("error_occurred"):
        return None
    field = ref[2]
    if field == "time":
        return entry["real_time"] * TO_NS[entry.get("time_unit", "ns")] / TO_NS[UNIT_NAMES.get(unit, "ms")]
    key = "items_per_second" if field == "rate" else field
    if highest:
        found = [r.get(key) for r in entry.get("runs", []) if r.get(key) is not None]
        v = max(found) if found else None
    else:
        v = entry.get(key)
    return None if v is None else v * scale


def paired_ratio(pref, bref, benches):
    if bref is None or pref[0] == "program" or pref[:2] != bref[:2] or "time" in (pref[2], bref[2]):
        return None
    runs = benches.get(pref[0], {}).get(pref[1], {}).get("runs", [])
    ratios = [r[pref[2]] / r[bref[2]] for r in runs
              if not r.get("error_occurred") and r.get(pref[2]) and r.get(bref[2])]
    return statistics.median(ratios) if ratios else None


def fmt(v):
    if v is None:
        return "—"
    if abs(v) >= 1000:
        return f"{v:,.0f}"
    if abs(v) >= 10:
        return f"{v:.1f}"
    return f"{v:.2f}"


def fmt_goal(v):
    return f"{v:,.0f}" if v == int(v) else f"{v:g}"


def fmt_ratio(r):
    return f"{r:.2f}×" if r >= 0.1 else f"{r:.2g}×"


def row(m, benches, program):
    def get(ref):
        if ref is None:
            return None
        return value(ref, m["unit"], m.get("scale", 1.0), benches, program, m.get("highest", False))

    p = get(m["project"])
    b = get(m.get("bare"))

    def with_also(v, ref):
        """The cell of a side: its figure, and the second figure if any."""
        if v is None:
            return "—"
        text = f"{fmt(v)} {m['unit']}"
        if m.get("also") and ref is not None:
            a = get(ref[:2] + (m["also"][1],))
            if a is not None:
                text += f" ({m['also'][0]} {fmt(a)} {m['unit']})"
        return text
    higher = m.get("higher", False)
    goal = m.get("goal")
    # project / bare: when both sides are counters of one benchmark (timed in
    # turn in each repetition), the median of the repetitions' own ratios, so
    # that each ratio pairs figures taken under the same load.
    q = paired_ratio(m["project"], m.get("bare"), benches)
    if q is None and p is not None and b is not None and p > 0 and b > 0:
        q = p / b
    ratio_text = "—"
    if q is not None and q > 0:
        share_goal = goal is not None and goal[0] in ("share_min", "min_ref")
        if higher or share_goal:
            share = q if higher else 1 / q
            ratio_text = f"{share * 100:.0f} %"
        else:
            ratio_text = fmt_ratio(q)
    unit = m["unit"]
    met = "—"
    goal_text = "— (diagnostic)" if m.get("diagnostic") else "— (reported)"
    if goal is not None:
        kind = goal[0]
        ok = None
        if kind == "max":
            goal_text = f"≤ {fmt_goal(goal[1])} {unit}"
            ok = p is not None and p <= goal[1]
        elif kind == "min":
            goal_text = f"≥ {fmt_goal(goal[1])} {unit}"
            ok = p is not None and p >= goal[1]
        elif kind == "ratio_max":
            goal_text = f"≤ {goal[1]:g}× bare"
            ok = q is not None and q <= goal[1]
        elif kind == "share_min":
            goal_text = f"≥ {goal[1] * 100:.0f} % of {'its' if m.get('versus') else 'bare'} speed"
            ok = q is not None and q > 0 and (q if higher else 1 / q) >= goal[1]
        elif kind == "min_ref":
            goal_text = f"≥ {goal[1] * 100:.0f} % of baseline rate"
            ok = q is not None and q >= goal[1]
        elif kind == "le":
            r = get(goal[1])
            goal_text = f"≤ {goal[2]} ({fmt(r)} {unit})"
            ok = p is not None and r is not None and p <= r
        met = "yes" if ok else ("no" if p is not None else "no (not measured)")
    bare_text = with_also(b, m.get("bare"))
    if b is not None and m.get("versus"):
        bare_text += f" ({m['versus']})"
    return [m["measure"], with_also(p, m["project"]), bare_text, ratio_text, goal_text, met]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    benches = load_benchmarks(folder)
    program = load_program(folder)
    header = ["measure", "project", "bare or rule as written (same run)", "ratio", "goal", "met"]
    rows = [row(m, benches, program) for m in MEASURES]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    goals = [r for r in rows if r[5] != "—"]
    met = sum(1 for r in goals if r[5] == "yes")
    print(f"\n{met} of {len(goals)} goals met.")
    return 0 if met == len(goals) else 1


if __name__ == "__main__":
    sys.exit(main())
