/*
 * Test-vector maker for the template compression (not part of the build).
 *
 * A plain, independent C rendering of the 1988 LZHUF coder (LZSS with a
 * 4096-byte ring and 60-byte matches, adaptive Huffman coding of 314 symbols,
 * fixed prefix codes for the upper 6 bits of match positions), written from
 * its public description. It writes each sample input and its coded form
 * (4-byte little-endian length, then the code bits) into the folder given on
 * the command line:
 *
 *   cc -O2 -o lzhuf_vectors lzhuf_vectors.c && ./lzhuf_vectors ../data/lzhuf
 *
 * Run once; the tests keep its output and check that our coder decodes it and
 * encodes the inputs to the same bytes.  With "-bench FILE" it times coding
 * and decoding of FILE instead (the yardstick for our own coder's speed).
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* N must stay a power of two, because ring indexes wrap with & (N - 1). NIL is the index just past
   the ring and serves as the null link. Symbols 0 to 255 are plain bytes, and 256 to 313 are match
   lengths 3 to 60, which makes 314 leaves, T = 627 tree nodes and the root at R = 626. */
#define N 4096
#define F 60
#define THRESHOLD 2
#define NIL N
#define N_CHAR (256 - THRESHOLD + F)
#define T (N_CHAR * 2 - 1)
#define R (T - 1)
#define MAX_FREQ 0x8000

/* The F - 1 extra bytes repeat the start of the ring, so a string of F bytes can be compared from
   any position without wrapping. */
static unsigned char text_buf[N + F - 1];
/* Binary search trees over the ring positions, one tree for each first byte. Their roots are
   rson[N + 1] to rson[N + 256]. The slot at index NIL takes harmless writes when a missing child
   is relinked. */
static int match_position, match_length, lson[N + 1], rson[N + 257], dad[N + 1];
/* Node counts, kept in ascending order by index; the extra entry at T is a sentinel that stops the
   scan in update. */
static unsigned freq[T + 1];
/* Entries below T give a node's parent; entry T + c gives the leaf of symbol c. */
static int prnt[T + N_CHAR];
/* A value of T or more marks a leaf for symbol value - T; a smaller value is the left child, with
   the right child at the next index. */
static int son[T];
static unsigned char p_len[64], p_code[64], d_code[256], d_len[256];

/* in/out buffers */
static const unsigned char *in_p; static size_t in_n, in_pos;
/* The buffer is kept from run to run and callers only reset out_n, so coded output must be copied
   before Decode writes over it. */
static unsigned char *out_p; static size_t out_n, out_cap;
static int get_in(void) { return in_pos < in_n ? in_p[in_pos++] : -1; }
static void put_out(int c) {
    if (out_n == out_cap) { out_cap = out_cap ? out_cap * 2 : 4096; out_p = realloc(out_p, out_cap); }
    out_p[out_n++] = (unsigned char)c;
}

/* The position tables: counts of each prefix length, codes assigned in
   ascending order, each left-aligned in a byte. */
static void make_tables(void) {
    /* The 64 codes fill the byte range exactly: 1*32 + 3*16 + 8*8 + 12*4 + 24*2 + 16*1 = 256. The
       first code is 0x00 with 3 bits, the next are 0x20, 0x30 and 0x40 with 4 bits. */
    static const int counts[6] = {1, 3, 8, 12, 24, 16};
    int i, k = 0, code = 0, len;
    for (len = 3; len <= 8; len++)
        for (i = 0; i < counts[len - 3]; i++) {
            p_len[k] = (unsigned char)len;
            p_code[k] = (unsigned char)code;
            code += 1 << (8 - len);
            k++;
        }
    /* The inverse table is indexed by the next 8 bits of input, so a code of length len owns 1 <<
       (8 - len) entries; code 0 owns 0 to 31. */
    for (k = 0; k < 64; k++)
        for (i = 0; i < (1 << (8 - p_len[k])); i++) {
            d_code[p_code[k] + i] = (unsigned char)k;
            d_len[p_code[k] + i] = p_len[k];
        }
}

static void InitTree(void) {
    int i;
    for (i = N + 1; i <= N + 256; i++) rson[i] = NIL;
    /* NIL as parent means that the position is in no tree, which DeleteNode tests first. */
    for (i = 0; i < N; i++) dad[i] = NIL;
}

/* Adds the string at r to its tree and, on the way down, leaves the longest match found in
   match_length and match_position. The F bytes from r must already be in text_buf. */
static void InsertNode(int r) {
    int i, p, cmp = 1;
    unsigned char *key = &text_buf[r];
    unsigned c;
    p = N + 1 + key[0];
    rson[r] = lson[r] = NIL;
    match_length = 0;
    for (;;) {
        if (cmp >= 0) {
            if (rson[p] != NIL) p = rson[p];
            else { rson[p] = r; dad[r] = p; return; }
        } else {
            if (lson[p] != NIL) p = lson[p];
            else { lson[p] = r; dad[r] = p; return; }
        }
        /* Strings in one tree share their first byte, so comparing starts at the second. */
        for (i = 1; i < F; i++)
            if ((cmp = key[i] - text_buf[p + i]) != 0) break;
        if (i > THRESHOLD) {
            if (i > match_length) {
                /* Stored as distance minus one: a match that starts one byte back gives 0. */
                match_position = ((r - p) & (N - 1)) - 1;
                if ((match_length = i) >= F) break;
            }
            /* Among equally long matches the nearest wins, since smaller positions get shorter
               prefix codes. */
            if (i == match_length) {
                if ((c = ((r - p) & (N - 1)) - 1) < (unsigned)match_position)
                    match_position = c;
            }
        }
    }
    /* All F bytes are equal, so r takes over the place of the older p. Marking p as unlinked makes
       its later DeleteNode return at once. */
    dad[r] = dad[p]; lson[r] = lson[p]; rson[r] = rson[p];
    dad[lson[p]] = r; dad[rson[p]] = r;
    if (rson[dad[p]] == p) rson[dad[p]] = r; else lson[dad[p]] = r;
    dad[p] = NIL;
}

/* A node with one child or none is replaced by that child or NIL. With two children, the largest
   node of the left subtree takes its place, which keeps the order. */
static void DeleteNode(int p) {
    int q;
    if (dad[p] == NIL) return;
    if (rson[p] == NIL) q = lson[p];
    else if (lson[p] == NIL) q = rson[p];
    else {
        q = lson[p];
        if (rson[q] != NIL) {
            do { q = rson[q]; } while (rson[q] != NIL);
            rson[dad[q]] = lson[q]; dad[lson[q]] = dad[q];
            lson[q] = lson[p]; dad[lson[p]] = q;
        }
        rson[q] = rson[p]; dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p) rson[dad[p]] = q; else lson[dad[p]] = q;
    dad[p] = NIL;
}

/* Builds the starting tree: 314 leaves of count 1, then parents made from neighbouring pairs, so
   node 314 covers leaves 0 and 1 with count 2. Encoder and decoder must both start from it. */
static void StartHuff(void) {
    int i, j;
    for (i = 0; i < N_CHAR; i++) { freq[i] = 1; son[i] = i + T; prnt[i + T] = i; }
    i = 0; j = N_CHAR;
    while (j <= R) {
        freq[j] = freq[i] + freq[i + 1];
        son[j] = i;
        prnt[i] = prnt[i + 1] = j;
        i += 2; j++;
    }
    /* No count exceeds 0x8000, so the sentinel is larger than all of them. Parent 0 marks the root
       and ends the climb in update; node 0 can't be a real parent, since children come before
       their parents. */
    freq[T] = 0xffff;
    prnt[R] = 0;
}

static void reconst(void) {
    int i, j, k;
    unsigned f, l;
    j = 0;
    /* Gathers the leaves at the front in their order and halves the counts, rounding up so that
       none becomes 0: 5 becomes 3, 1 stays 1. */
    for (i = 0; i < T; i++)
        if (son[i] >= T) { freq[j] = (freq[i] + 1) / 2; son[j] = son[i]; j++; }
    for (i = 0, j = N_CHAR; j < T; i += 2, j++) {
        k = i + 1;
        f = freq[j] = freq[i] + freq[k];
        /* The sum f is at least the count of its second child, so this scan stops there at the
           latest and a parent lands after its children. */
        for (k = j - 1; f < freq[k]; k--);
        k++;
        l = (unsigned)(j - k);
        memmove(&freq[k + 1], &freq[k], l * sizeof freq[0]);
        freq[k] = f;
        memmove(&son[k + 1], &son[k], l * sizeof son[0]);
        son[k] = i;
    }
    /* Nodes have moved, so the parent links are set anew from son. */
    for (i = 0; i < T; i++) {
        if ((k = son[i]) >= T) prnt[k] = i;
        else prnt[k] = prnt[k + 1] = i;
    }
}

/* Counts one more use of symbol c and restores the ascending order up to the root. Encoder and
   decoder must call it for the same symbols in the same order, or their trees drift apart. */
static void update(int c) {
    int i, j, l;
    unsigned k;
    if (freq[R] == MAX_FREQ) reconst();
    c = prnt[c + T];
    do {
        k = ++freq[c];
        /* The node swaps with the last one whose count is smaller. With counts 1 1 1 2, raising
           node 0 to 2 swaps it with node 2 and gives 1 1 2 2. */
        if (k > freq[l = c + 1]) {
            while (k > freq[++l]);
            l--;
            freq[c] = freq[l]; freq[l] = k;
            /* A leaf has one back link to mend, an inner node has two, one for each child. */
            i = son[c]; prnt[i] = l; if (i < T) prnt[i + 1] = l;
            j = son[l]; son[l] = i;
            prnt[j] = c; if (j < T) prnt[j + 1] = c;
            son[c] = j;
            c = l;
        }
    } while ((c = prnt[c]) != 0);
}

static unsigned putbuf; static int putlen;
/* Takes a code of l bits, left-aligned in 16. Fewer than 8 bits wait in putbuf between calls. With
   5 waiting and l = 16, two bytes go out and c << 11 keeps the last 5 bits. */
static void Putcode(int l, unsigned c) {
    putbuf |= c >> putlen;
    if ((putlen += l) >= 8) {
        put_out((putbuf >> 8) & 0xff);
        if ((putlen -= 8) >= 8) {
            put_out(putbuf & 0xff);
            putlen -= 8;
            putbuf = (c << (l - putlen)) & 0xffff;
        } else {
            putbuf = (putbuf << 8) & 0xffff;
        }
    }
}

static void EncodeChar(unsigned c) {
    unsigned i = 0;
    int j = 0, k = prnt[c + T];
    /* The walk goes from leaf to root, so each new bit enters at the top and pushes the earlier
       ones down; the decoder then reads the root's branch first. Odd nodes are right children. */
    do {
        i >>= 1;
        if (k & 1) i += 0x8000;
        j++;
    } while ((k = prnt[k]) != R);
    Putcode(j, i);
    update(c);
}

/* Position 100 is 1 * 64 + 36: the 4-bit code 0010 for 1, then 100100 for 36. */
static void EncodePosition(unsigned c) {
    unsigned i = c >> 6;
    Putcode(p_len[i], (unsigned)p_code[i] << 8);
    Putcode(6, (c & 0x3f) << 10);
}

static void Encode(void) {
    int i, c, len, r, s, last;
    unsigned long size = in_n;
    for (i = 0; i < 4; i++) put_out((size >> (8 * i)) & 0xff);
    if (size == 0) return;
    memset(text_buf, 0, sizeof text_buf);
    putbuf = 0; putlen = 0;
    StartHuff(); InitTree();
    /* s is the slot to be overwritten next and r the start of the text being coded; both advance
       together. */
    s = 0; r = N - F;
    for (i = s; i < r; i++) text_buf[i] = ' ';
    for (len = 0; len < F && (c = get_in()) != -1; len++) text_buf[r + len] = (unsigned char)c;
    /* The spaces before r can be matched too, as Decode fills its ring alike. InsertNode(r) comes
       last because its match result is the one used below. */
    for (i = 1; i <= F; i++) InsertNode(r - i);
    InsertNode(r);
    do {
        /* Near the end a match can run into bytes beyond the input, so it is cut to what is left. */
        if (match_length > len) match_length = len;
        if (match_length <= THRESHOLD) {
            match_length = 1;
            EncodeChar(text_buf[r]);
        } else {
            EncodeChar(255 - THRESHOLD + match_length);
            EncodePosition(match_position);
        }
        /* InsertNode below overwrites match_length, so the number of bytes to advance is saved. */
        last = match_length;
        for (i = 0; i < last && (c = get_in()) != -1; i++) {
            /* The old string must leave its tree while its links still stand, before its slot is
               reused. */
            DeleteNode(s);
            text_buf[s] = (unsigned char)c;
            if (s < F - 1) text_buf[s + N] = (unsigned char)c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
        }
        /* The input has ended: the window still moves on for the rest of the match, but the
           remaining text shrinks and nothing is inserted once it reaches 0. */
        while (i++ < last) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) InsertNode(r);
        }
    } while (len > 0);
    if (putlen) put_out((putbuf >> 8) & 0xff);
}

static unsigned getbuf; static int getlen;
static int GetBit(void) {
    int i;
    /* Refilling above 8 bits leaves enough for either a bit or a whole byte; past the end of input
       zeros are supplied. */
    while (getlen <= 8) {
        if ((i = get_in()) < 0) i = 0;
        getbuf |= (unsigned)i << (8 - getlen);
        getlen += 8;
    }
    i = (getbuf >> 15) & 1;
    getbuf = (getbuf << 1) & 0xffff;
    getlen--;
    return i;
}
static int GetByte(void) {
    int i;
    while (getlen <= 8) {
        if ((i = get_in()) < 0) i = 0;
        getbuf |= (unsigned)i << (8 - getlen);
        getlen += 8;
    }
    i = (getbuf >> 8) & 0xff;
    getbuf = (getbuf << 8) & 0xffff;
    getlen -= 8;
    return i;
}
static int DecodeChar(void) {
    unsigned c = son[R];
    while (c < T) { c += GetBit(); c = son[c]; }
    c -= T;
    update(c);
    return (int)c;
}
static int DecodePosition(void) {
    /* For position 100 the first byte is 0x29, giving upper part 1 and length 4. That byte already
       holds 4 of the 6 low bits, so 4 - 2 = 2 more are read. */
    unsigned i, j, c;
    i = GetByte();
    c = (unsigned)d_code[i] << 6;
    j = d_len[i];
    j -= 2;
    while (j--) i = (i << 1) + GetBit();
    return (int)(c | (i & 0x3f));
}
static void Decode(void) {
    int i, j, k, r, c;
    unsigned long size = 0, count;
    for (i = 0; i < 4; i++) size |= (unsigned long)get_in() << (8 * i);
    if (size == 0) return;
    getbuf = 0; getlen = 0;
    StartHuff();
    for (i = 0; i < N - F; i++) text_buf[i] = ' ';
    r = N - F;
    for (count = 0; count < size;) {
        c = DecodeChar();
        if (c < 256) {
            put_out(c); text_buf[r++] = (unsigned char)c; r &= N - 1; count++;
        } else {
            i = (r - DecodePosition() - 1) & (N - 1);
            j = c - 255 + THRESHOLD;
            /* Copying byte by byte lets a match overlap its own output: distance 1 and length 60
               repeat one byte 60 times. */
            for (k = 0; k < j; k++) {
                c = text_buf[(i + k) & (N - 1)];
                put_out(c); text_buf[r++] = (unsigned char)c; r &= N - 1; count++;
            }
        }
    }
}

/* Sample inputs, made with a fixed linear congruential generator. */
static unsigned long seed;
/* Only bits 16 to 30 are used, which are the same whether unsigned long has 32 or 64 bits. */
static unsigned rnd(void) { seed = seed * 1103515245UL + 12345UL; return (unsigned)((seed >> 16) & 0x7fff); }

static unsigned char *sample(int kind, size_t *n) {
    size_t i, cap = 200000;
    unsigned char *b = malloc(cap);
    static const char *words[] = {"销售单", "采购单", "数量", "单价", "金额", "合计", "the ", "report ",
                                  "line ", "cell ", "0.00", "12345", "，", "。", "\r\n", "  "};
    seed = 20261214UL + (unsigned long)kind;
    switch (kind) {
    case 0: memcpy(b, "hello", 5); *n = 5; break;
    case 1: for (i = 0; i < 61; i++) b[i] = (unsigned char)("abcabcabd"[i % 9]); *n = 61; break;
    case 2: /* text of words (UTF-8 here, bytes are bytes to the coder) */
        for (i = 0; i < 20000;) {
            const char *w = words[rnd() % 16];
            size_t l = strlen(w);
            if (i + l > 20000) break;
            memcpy(b + i, w, l); i += l;
        }
        *n = i; break;
    case 3: for (i = 0; i < 48000; i++) b[i] = (unsigned char)(rnd() & 0xff); *n = 48000; break;
    case 4: memset(b, 0x41, 100000); *n = 100000; break;
    case 5: /* record-like binary: small little-endian integers, flags, short strings */
        /* Each record takes 9 * 4 + 4 + 24 = 64 bytes, so 1024 of them fill the 65536 bytes. */
        for (i = 0; i + 64 <= 65536;) {
            int k;
            for (k = 0; k < 9; k++) {
                unsigned v = (rnd() % 8 == 0) ? rnd() % 1000 : (unsigned)(k * 5);
                b[i++] = (unsigned char)(v & 0xff); b[i++] = (unsigned char)(v >> 8); b[i++] = 0; b[i++] = 0;
            }
            for (k = 0; k < 4; k++) b[i++] = (unsigned char)(rnd() % 2);
            for (k = 0; k < 24; k++) b[i++] = (unsigned char)(k < 8 ? "SimSun\0\0"[k] : 0);
        }
        *n = i; break;
    case 6: /* skewed symbols: a few frequent bytes, with sparse noise; many codes and rebuilds */
        for (i = 0; i < 150000; i++) {
            unsigned x = rnd();
            b[i] = (unsigned char)(x % 16 ? "aaaabbbcccdde\n\0Z"[x % 16] : rnd() & 0xff);
        }
        *n = 150000; break;
    default: *n = 0;
    }
    return b;
}

static void write_file(const char *dir, const char *name, const unsigned char *p, size_t n) {
    char path[1024];
    FILE *f;
    snprintf(path, sizeof path, "%s/%s", dir, name);
    f = fopen(path, "wb");
    if (!f || fwrite(p, 1, n, f) != n) { perror(path); exit(1); }
    fclose(f);
}

int main(int argc, char **argv) {
    int kind;
    /* Both directions use the position tables, so they are made before any coding. */
    make_tables();
    if (argc == 3 && strcmp(argv[1], "-bench") == 0) {
        FILE *f = fopen(argv[2], "rb");
        /* Only the first 16 MiB of the file are timed. */
        static unsigned char buf[1 << 24];
        size_t n = f ? fread(buf, 1, sizeof buf, f) : 0, clen;
        clock_t t0, t1;
        int rep, reps = 20;
        double te, td;
        unsigned char *copy;
        in_p = buf; in_n = n;
        t0 = clock();
        for (rep = 0; rep < reps; rep++) { in_pos = 0; out_n = 0; Encode(); }
        t1 = clock();
        te = (double)(t1 - t0) / CLOCKS_PER_SEC / reps;
        clen = out_n;
        copy = malloc(clen); memcpy(copy, out_p, clen);
        in_p = copy; in_n = clen;
        t0 = clock();
        for (rep = 0; rep < reps; rep++) { in_pos = 0; out_n = 0; Decode(); }
        t1 = clock();
        td = (double)(t1 - t0) / CLOCKS_PER_SEC / reps;
        printf("%zu bytes -> %zu: encode %.3f ms (%.1f MB/s), decode %.3f ms (%.1f MB/s), %s\n", n, clen, te * 1e3,
               n / te / 1e6, td * 1e3, n / td / 1e6, (out_n == n && memcmp(out_p, buf, n) == 0) ? "ok" : "MISMATCH");
        return 0;
    }
    if (argc != 2) { fprintf(stderr, "usage: %s OUTDIR | -bench FILE\n", argv[0]); return 2; }
    for (kind = 0; kind <= 6; kind++) {
        size_t n;
        unsigned char *b = sample(kind, &n);
        char name[64];
        in_p = b; in_n = n; in_pos = 0; out_n = 0;
        Encode();
        snprintf(name, sizeof name, "sample%d.in", kind);
        write_file(argv[1], name, b, n);
        snprintf(name, sizeof name, "sample%d.lzh", kind);
        write_file(argv[1], name, out_p, out_n);
        /* self check */
        {
            /* Decode writes into the buffer that holds the coded bytes, so it reads from a copy. */
            unsigned char *enc = malloc(out_n);
            size_t en = out_n;
            memcpy(enc, out_p, en);
            in_p = enc; in_n = en; in_pos = 0; out_n = 0;
            Decode();
            if (out_n != n || memcmp(out_p, b, n) != 0) { fprintf(stderr, "sample %d does not round trip\n", kind); return 1; }
            printf("sample%d: %zu -> %zu bytes\n", kind, n, en);
            free(enc);
        }
        free(b);
    }
    return 0;
}
