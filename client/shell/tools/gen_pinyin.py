#!/usr/bin/env python3
"""Builds the built-in pinyin tables of the quick-search codes.

Run by hand when the readings change; the output is committed and compiled
into the program, so a build never needs the source data:

    apt-get install unicode-data
    python3 client/shell/tools/gen_pinyin.py > client/shell/data/PinyinTable.inc

Source: the Mandarin readings of the Unicode Han database
(/usr/share/unicode/Unihan_Readings.txt.bz2, Debian package unicode-data).
Every GBK double-byte code (lead 0x81..0xFE, trail 0x40..0xFE) is decoded
with the GBK code page and gets the number of its syllable in SYLLABLES
(numbered from 1), or 0 for none.  A character takes its kMandarin reading;
when that syllable is not in our list, the first listed syllable among its
other dictionary readings; the OVERRIDES below win over both.
"""
import bz2
import sys
import unicodedata

UNIHAN = '/usr/share/unicode/Unihan_Readings.txt.bz2'

# The 405 syllables, toneless and lower case, with u-umlaut written "v".
SYLLABLES = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu
ca cai can cang cao ce cen ceng cha chai chan chang chao che chen cheng chi chong
chou chu chuai chuan chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai
dan dang dao de den deng di dia dian diao die ding diu dong dou du duan dui dun duo
e ei en er fa fan fang fei fen feng fou fu ga gai gan gang gao ge gen geng gong gou
gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu
hua huai huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju
juan jue jun jv ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui
kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu long
lou lu luan lun luo lv lve m ma mai man mang mao me mei men meng mi mian miao mie
min ming miu mo mou mu n na nai nan nang nao ne nei nen neng ni nian niang niao nie
nin ning niu nong nou nu nuan nuo nv nve o ou pa pai pan pang pao pei pen peng pi
pian piao pie pin ping po pou pu qi qia qian qiang qiao qie qin qing qiong qiu qu
quan que qun qv ran rang rao re ren reng ri rong rou ru ruan rui run ruo sa sai san
sang sao se sen seng sha shai shan shang shao she shen sheng shi shou shu shua shuai
shuan shuang shui shun shuo si song sou su suan sui sun suo ta tai tan tang tao te
teng ti tian tiao tie ting tong tou tu tuan tui tun tuo wa wai wan wang wei wen weng
wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun xv ya yan yang
yao ye yi yin ying yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng
zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang
zhui zhun zhuo zi zong zou zu zuan zui zun zuo
""".split()

# Fixed readings of characters with several readings (the one that quick-
# search codes use), characters whose dictionary reading is not one of our
# syllables, and the three characters that have no reading (None).
OVERRIDES = {
    '行': 'hang', '还': 'huan', '调': 'tiao', '丂': 'yu', '嗲': 'dia',
    '长': 'zhang', '重': 'zhong', '都': 'dou', '厦': 'sha', '了': 'le',
    '乐': 'le', '单': 'dan', '会': 'hui', '朝': 'chao', '便': 'bian',
    '曾': 'ceng', '仇': 'chou', '沈': 'shen', '亍': 'chu',
    '佛': None, '给': None, '髟': None,
    # Dictionary readings outside the list.
    '谁': 'shui', '覅': 'biao', '鞥': 'ang', '黁': 'nen', '仏': 'fu',
    '梻': 'fu', '坲': 'fu', '給': 'ji', '囖': 'luo', '挼': 'ruo',
    # Units of measure written as one character; the reading of the first
    # syllable of their name.
    '兙': 'shi', '兡': 'bai', '嗧': 'jia', '瓧': 'shi', '瓰': 'fen',
    '瓱': 'mao', '瓼': 'bai', '甅': 'li', '桛': 'kua', '烪': 'cheng',
}

ALT_KEYS = ('kHanyuPinyin', 'kXHC1983', 'kTGHZ2013', 'kHanyuPinlu')


def toneless(reading):
    s = reading.lower()
    for u in 'üǖǘǚǜ':
        s = s.replace(u, 'v')
    s = unicodedata.normalize('NFD', s)
    s = ''.join(c for c in s if not unicodedata.combining(c))
    return ''.join(c for c in s if 'a' <= c <= 'z')


def load_readings():
    main, alts = {}, {}
    with bz2.open(UNIHAN, 'rt', encoding='utf-8') as f:
        for line in f:
            if not line.startswith('U+'):
                continue
            cp, key, value = line.rstrip('\n').split('\t')
            cp = int(cp[2:], 16)
            if key == 'kMandarin':
                main[cp] = toneless(value.split()[0])
            elif key in ALT_KEYS:
                found = []
                for item in value.split():
                    item = item.split(':', 1)[-1]        # drop "page.pos:"
                    item = item.split('(', 1)[0]        # drop "(frequency)"
                    found += [toneless(r) for r in item.split(',')]
                alts.setdefault(cp, {})[key] = found
    return main, alts


def reading_of(ch, main, alts, index):
    if ch in OVERRIDES:
        return OVERRIDES[ch]
    cp = ord(unicodedata.normalize('NFC', ch))   # compatibility ideographs
    if main.get(cp) in index:
        return main[cp]
    for key in ALT_KEYS:
        for r in alts.get(cp, {}).get(key, []):
            if r in index:
                return r
    return None


def main():
    assert len(SYLLABLES) == 405 and len(set(SYLLABLES)) == 405
    assert all(len(s) <= 6 for s in SYLLABLES)
    index = {s: i + 1 for i, s in enumerate(SYLLABLES)}
    main_r, alts = load_readings()
    table, with_reading, hanzi_without = [], 0, []
    for lead in range(0x81, 0xFF):
        row = []
        for trail in range(0x40, 0xFF):
            number = 0
            if trail != 0x7F and lead not in (0xA2, 0xA3, 0xA6):
                try:
                    ch = bytes([lead, trail]).decode('gbk')
                except UnicodeDecodeError:
                    ch = None
                if ch:
                    r = reading_of(ch, main_r, alts, index)
                    if r is not None:
                        number = index[r]
                        with_reading += 1
                    elif 'CJK' in unicodedata.name(ch, '') and 'IDEOGRAPH' in unicodedata.name(ch, ''):
                        hanzi_without.append(ch)
            row.append(number)
        table.append(row)
    for ch, r in OVERRIDES.items():
        assert r is None or r in index, ch
    print('hanzi without reading:', ''.join(hanzi_without), file=sys.stderr)
    print('codes with a reading:', with_reading, file=sys.stderr)

    out = sys.stdout
    out.write('// Generated by client/shell/tools/gen_pinyin.py from the Mandarin readings\n')
    out.write('// of the Unicode Han database; do not edit by hand.\n')
    out.write(f'// {len(SYLLABLES)} syllables; {with_reading} GBK codes with a reading.\n\n')
    out.write(f'constexpr int kSyllableCount = {len(SYLLABLES)};\n')
    out.write('constexpr const char* kSyllables[kSyllableCount + 1] = {\n    "",')
    for i, s in enumerate(SYLLABLES):
        if i % 12 == 0:
            out.write('\n   ')
        out.write(f' "{s}",')
    out.write('\n};\n\n')
    out.write(f'constexpr int kCharCodesWithReading = {with_reading};\n')
    out.write('// Syllable number per GBK code: (lead - 0x81) * 191 + (trail - 0x40).\n')
    out.write('constexpr std::uint16_t kCharTable[126 * 191] = {\n')
    for lead, row in zip(range(0x81, 0xFF), table):
        out.write(f'// lead 0x{lead:02X}\n')
        for k in range(0, 191, 24):
            out.write(','.join(str(n) for n in row[k:k + 24]) + ',\n')
    out.write('};\n')


if __name__ == '__main__':
    main()
