#!/usr/bin/env python3
"""Writes a Shift_JIS CSV file of about the given size for the Rowsift benchmark.

Each record: an id, an 8-character code, a Japanese name, a quoted amount with
thousands separators, a decimal price, a date and a memo that is mostly empty and
sometimes quoted, with commas, doubled quotes and line ends inside. Lines end in
CR LF. The same seed gives the same file.

usage: gen_csv.py OUTPUT SIZE_MB [SEED]
"""
import random
import sys

SURNAMES = ["佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
            "吉田", "山田", "佐々木", "山口", "松本", "井上", "木村", "林", "斎藤", "清水"]
GIVEN = ["太郎", "花子", "一郎", "美咲", "健太", "陽菜", "翔", "結衣", "大輔", "さくら",
         "蓮", "葵", "悠真", "凛", "湊", "芽依", "ソウタ", "ユイ", "ｹﾝ", "ﾊﾅ"]
MEMOS = ['"至急, 再確認"', '"備考: ""特記""あり"', '"複数行\r\nの備考"', '"A, B, C"',
         '"返品""済""\r\n要連絡, 担当者"']
CODE_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def record(rng, number):
    code = "".join(rng.choice(CODE_CHARS) for _ in range(8))
    name = rng.choice(SURNAMES) + " " + rng.choice(GIVEN)
    amount = "\"{:,}\"".format(rng.randrange(0, 100000000))
    price = "{}.{:02d}".format(rng.randrange(0, 100000), rng.randrange(0, 100))
    date = "20{:02d}/{:02d}/{:02d}".format(rng.randrange(10, 25), rng.randrange(1, 13),
                                           rng.randrange(1, 29))
    memo = rng.choice(MEMOS) if rng.random() < 0.05 else ""
    return ",".join([str(number), code, name, amount, price, date, memo]) + "\r\n"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    path, size = sys.argv[1], int(float(sys.argv[2]) * 1000000)
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    written = 0
    number = rng.randrange(1000000)
    with open(path, "wb") as out:
        while True:
            lines = []
            for _ in range(10000):
                number += 1
                lines.append(record(rng, number))
            block = "".join(lines).encode("cp932")
            if written + len(block) <= size:
                out.write(block)
                written += len(block)
                continue
            # The last records one by one, so that no record is cut.
            for line in lines:
                encoded = line.encode("cp932")
                if written + len(encoded) > size:
                    return
                out.write(encoded)
                written += len(encoded)
            return

if __name__ == "__main__":
    main()
