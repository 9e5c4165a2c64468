#!/usr/bin/env python3
"""Writes a Shift_JIS CSV file of about the given size for the Rowsift benchmarks.

Record shapes (--shape):
  sales  (default) an id, an 8-character code, a Japanese name, a quoted amount with
         thousands separators, a decimal price, a date and a memo that is mostly empty
         and sometimes quoted, with commas, doubled quotes and line ends inside
         (about 70 bytes a record);
  short  an id, an 8-character code and a plain whole number (about 27 bytes);
  long   the sales record with a long quoted remark of Japanese and ASCII words
         (about 300 bytes);
  ties   the sales record whose code (field 2) is one of 50 values: many equal keys.
Lines end in CR LF. The same seed and shape give the same file.

usage: gen_csv.py OUTPUT SIZE_MB [SEED] [--shape sales|short|long|ties]
"""
import random
import sys

SURNAMES = ["佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺", "山本", "中村", "小林", "加藤",
            "吉田", "山田", "佐々木", "山口", "松本", "井上", "木村", "林", "斎藤", "清水"]
GIVEN = ["太郎", "花子", "一郎", "美咲", "健太", "陽菜", "翔", "結衣", "大輔", "さくら",
         "蓮", "葵", "悠真", "凛", "湊", "芽依", "ソウタ", "ユイ", "ｹﾝ", "ﾊﾅ"]
MEMOS = ['"至急, 再確認"', '"備考: ""特記""あり"', '"複数行\r\nの備考"', '"A, B, C"',
         '"返品""済""\r\n要連絡, 担当者"']
WORDS = ["納品", "確認済み", "請求書", "送付", "in stock", "backorder", "東京", "大阪",
         "倉庫", "出荷予定", "返品", "担当", "urgent", "検品", "ロット", "見積", "完了"]
CODE_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"


def code(rng):
    return "".join(rng.choice(CODE_CHARS) for _ in range(8))


def sales(rng, number, key=None):
    key = key or code(rng)
    name = rng.choice(SURNAMES) + " " + rng.choice(GIVEN)
    amount = "\"{:,}\"".format(rng.randrange(0, 100000000))
    price = "{}.{:02d}".format(rng.randrange(0, 100000), rng.randrange(0, 100))
    date = "20{:02d}/{:02d}/{:02d}".format(rng.randrange(10, 25), rng.randrange(1, 13),
                                           rng.randrange(1, 29))
    memo = rng.choice(MEMOS) if rng.random() < 0.05 else ""
    return [str(number), key, name, amount, price, date, memo]


def record(rng, number, shape, tie_codes):
    if shape == "short":
        fields = [str(number), code(rng), str(rng.randrange(0, 1000000000))]
    elif shape == "long":
        fields = sales(rng, number)
        fields[6] = '"' + " ".join(rng.choice(WORDS) for _ in range(40)) + '"'
    elif shape == "ties":
        fields = sales(rng, number, rng.choice(tie_codes))
    else:
        fields = sales(rng, number)
    return ",".join(fields) + "\r\n"


def parse_arguments(argv):
    shape = "sales"
    if "--shape" in argv:
        at = argv.index("--shape")
        shape = argv[at + 1] if at + 1 < len(argv) else ""
        argv = argv[:at] + argv[at + 2:]
    if len(argv) < 3 or shape not in ("sales", "short", "long", "ties"):
        sys.exit(__doc__)
    seed = int(argv[3]) if len(argv) > 3 else 1
    return argv[1], int(float(argv[2]) * 1000000), seed, shape


def main():
    path, size, seed, shape = parse_arguments(sys.argv)
    rng = random.Random(seed)
    tie_codes = [code(random.Random(seed + n)) for n in range(50)]
    written = 0
    number = rng.randrange(1000000)
    with open(path, "wb") as out:
        while True:
            lines = []
            for _ in range(10000):
                number += 1
                lines.append(record(rng, number, shape, tie_codes))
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
