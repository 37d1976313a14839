#!/usr/bin/env python3
"""Writes a test-server seed for the memory measure: the demo seed plus
CONVERSATIONS conversations of today, each holding MESSAGES messages, in which
device 104 (the device the screenshot walk picks) takes part.

usage: seed_messages.py DEMO_SEED OUTPUT [CONVERSATIONS MESSAGES [UNLISTED]]

The new conversations are dated after the demo ones, so the first row of the
conversation list is one of them (a conversation of MESSAGES messages).
UNLISTED (default 0) more messages of the newest conversation have id 0 and
lower: the server counts them and no load ever lists them (a shortfall that
cannot be filled)."""
import json
import sys


def main():
    if len(sys.argv) not in (3, 5, 6):
        sys.exit(__doc__)
    demo, output = sys.argv[1], sys.argv[2]
    conversations = int(sys.argv[3]) if len(sys.argv) >= 5 else 50
    messages = int(sys.argv[4]) if len(sys.argv) >= 5 else 1000
    unlisted = int(sys.argv[5]) if len(sys.argv) == 6 else 0
    with open(demo, encoding="utf-8") as f:
        seed = json.load(f)
    next_message = 1 + max(m["idconversation_messages"] for m in seed["conversation_messages"])
    first = 1 + max(c["idconversation"] for c in seed["conversations"])
    senders = (101, 102, 103, 104)
    for k in range(conversations):
        conversation = first + k
        # 10:00, 10:01, ... after the demo's conversations; the last is the newest.
        seed["conversations"].append({
            "idconversation": conversation,
            "idappareils": 104,
            "dateheure": "today 10:%02d:00.000" % (k % 60),
            "titre": "Mesure %d" % conversation,
        })
        for device in (104, 101, 102):
            seed["participants"].append({"idconversation": conversation, "idappareils": device})
        for i in range(messages):
            seed["conversation_messages"].append({
                "idconversation_messages": next_message,
                "idappareils": senders[i % len(senders)],
                "idconversation": conversation,
                "dateheure": "today 11:%02d:%02d.000" % ((i // 60) % 60, i % 60),
                "message": "Point de situation %d : feu fixé, 2 CCF sur zone, vent nord-ouest" % next_message,
                "latitude": 0,
                "longitude": 0,
                "reponsea": 0,
            })
            next_message += 1
    for i in range(unlisted):
        seed["conversation_messages"].append({
            "idconversation_messages": -i,
            "idappareils": 104,
            "idconversation": first + conversations - 1,
            "dateheure": "today 09:59:00.000",
            "message": "compté, jamais listé",
            "latitude": 0,
            "longitude": 0,
            "reponsea": 0,
        })
    with open(output, "w", encoding="utf-8") as f:
        json.dump(seed, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
