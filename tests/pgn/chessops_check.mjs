// SPDX-License-Identifier: GPL-3.0-or-later
// Cross-check of gambitry-pgn's PGN with an independent PGN library.
//
//   node chessops_check.mjs pair SAMPLE.pgn EXPORTED.pgn [K [plain]]
//     EXPORTED (game K of a sample, default 1, imported and exported again)
//     parses to the same headers and the same tree of moves as that game,
//     with the same annotation symbols, comments and line numbers (with
//     plain: exported without line marks, and none there).
//   node chessops_check.mjs tree EXPORTED.pgn EXPECTED.tree
//     EXPORTED parses to the tree of EXPECTED: one node a line, "depth uci"
//     in text order (a move, its variations, then what follows it).
//
// Both also demand: every move legal, written as the library writes SAN
// (check and mate marks, disambiguation), Black's move numbers where the
// export format asks for them, and the seven-tag roster.
import { readFileSync } from 'node:fs';
import { parsePgn, startingPosition } from 'chessops/pgn';
import { makeSan, parseSan } from 'chessops/san';
import { makeSquare } from 'chessops/util';

const failures = [];
const fail = (what) => failures.push(what);

function firstGame(file, number = 1) {
  const games = parsePgn(readFileSync(file, 'utf8'));
  if (games.length < number) throw new Error(`${file}: no game ${number}`);
  return games[number - 1];
}

// Castling as the king's own two-square move (the library writes the king
// taking its rook).
function uciOf(pos, move) {
  let to = move.to;
  const piece = pos.board.get(move.from);
  if (piece && piece.role === 'king' && Math.abs((move.to & 7) - (move.from & 7)) > 1) {
    to = (move.from & ~7) | ((move.to & 7) > (move.from & 7) ? 6 : 2);
  }
  const letters = { queen: 'q', rook: 'r', bishop: 'b', knight: 'n' };
  return makeSquare(move.from) + makeSquare(to) + (move.promotion ? letters[move.promotion] : '');
}

const commandPattern = /\[%[^\]]*\]/g;
const normal = (text) => text.replace(commandPattern, ' ').replace(/\s+/g, ' ').trim();
function lineMark(comments) {
  for (const c of comments || []) {
    const m = /\[%line\s+(\d+)\]/.exec(c);
    if (m) return Number(m[1]);
  }
  return undefined;
}
const joined = (comments) => normal((comments || []).join(' '));

// The game as a list of nodes in text order, checking every move on the way
// (and, for our own output, that its SAN is the canonical one).
function flatten(file, game, strict) {
  const nodes = [];
  const start = startingPosition(game.headers);
  if (start.isErr) {
    fail(`${file}: no starting position`);
    return nodes;
  }
  nodes.push({ depth: 0, uci: '', comments: joined(game.comments), before: '', nags: '', mark: undefined });
  const visit = (parent, pos, depth, path) => {
    // Text order: the main move, the variations in full, then the main line on.
    const children = parent.children;
    const played = [];
    children.forEach((child, i) => {
      const san = child.data.san;
      const move = parseSan(pos, san);
      const where = `${file}: ${path.concat(san).join(' ')}`;
      if (!move) {
        fail(`${where}: not a legal move`);
        played.push(undefined);
        return;
      }
      const canonical = makeSan(pos, move);
      if (strict && canonical !== san) fail(`${where}: written "${san}", the library writes "${canonical}"`);
      const after = pos.clone();
      const uci = uciOf(pos, move);
      after.play(move);
      played.push({ child, after, uci, san });
      if (i === 0) {
        nodes.push(nodeOf(child, depth + 1, uci));
      }
    });
    played.forEach((p, i) => {
      if (i === 0 || !p) return;
      nodes.push(nodeOf(p.child, depth + 1, p.uci));
      visit(p.child, p.after, depth + 1, path.concat(p.san));
    });
    if (played[0]) visit(played[0].child, played[0].after, depth + 1, path.concat(played[0].san));
  };
  visit(game.moves, start.value, 0, []);
  return nodes;
}

function nodeOf(child, depth, uci) {
  return {
    depth,
    uci,
    comments: joined(child.data.comments),
    before: joined(child.data.startingComments),
    nags: (child.data.nags || []).join(' '),
    mark: lineMark(child.data.comments),
  };
}

// The export format's layout rules that a parser does not look at.
function checkLayout(file) {
  const text = readFileSync(file, 'utf8');
  const roster = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
  const tags = [...text.matchAll(/^\[(\w+) "/gm)].map((m) => m[1]);
  if (roster.some((t, i) => tags[i] !== t)) fail(`${file}: tags begin ${tags.join(', ')}, not the roster`);
  const movetext = text.slice(text.indexOf('\n\n') + 2);
  for (const line of movetext.split('\n')) {
    if (line.length > 79) fail(`${file}: a line of ${line.length} characters`);
  }
  // A move after a comment, a variation's start or its end carries a move
  // number ("N..." for Black).
  const tokens = movetext
    .replace(/\{[^}]*\}/g, ' {} ')
    .replace(/([()])/g, ' $1 ')
    .split(/\s+/)
    .filter((t) => t !== '');
  tokens.forEach((t, i) => {
    const isMove = !/^(\d+\.+|[()*]|\{\}|1-0|0-1|1\/2-1\/2)$/.test(t);
    if (isMove && i > 0 && ['{}', '(', ')'].includes(tokens[i - 1])) {
      fail(`${file}: "${t}" after "${tokens[i - 1]}" has no move number`);
    }
  });
}

function compareNodes(what, got, want, withComments) {
  const n = Math.max(got.length, want.length);
  for (let i = 0; i < n; i++) {
    const g = got[i];
    const w = want[i];
    if (!g || !w || g.depth !== w.depth || g.uci !== w.uci) {
      fail(`${what}: node ${i} is ${g ? `${g.depth} ${g.uci}` : 'missing'}, expected ${w ? `${w.depth} ${w.uci}` : 'none'}`);
      return;
    }
    if (withComments && (g.comments !== w.comments || g.before !== w.before)) {
      fail(`${what}: node ${i} (${g.uci || 'start'}) comments "${g.before}|${g.comments}", expected "${w.before}|${w.comments}"`);
    }
    if (withComments && g.nags !== w.nags) {
      fail(`${what}: node ${i} (${g.uci}) annotation symbols "${g.nags}", expected "${w.nags}"`);
    }
  }
}

const [mode, first, second, number, plain] = process.argv.slice(2);
if (mode === 'pair') {
  const k = Number(number || 1);
  const sampleGame = firstGame(first, k);
  const exportedGame = firstGame(second);
  const sample = flatten(first, sampleGame, false);
  const exported = flatten(second, exportedGame, true);
  checkLayout(second);
  compareNodes(`${second} against game ${k} of ${first}`, exported, sample, true);
  // Every header, with its value, in the order the library keeps them.
  const headers = (game) => [...game.headers.entries()].map(([name, value]) => `${name}=${value}`).join(' | ');
  if (headers(exportedGame) !== headers(sampleGame)) {
    fail(`${second}: headers\n  ${headers(exportedGame)}\nexpected\n  ${headers(sampleGame)}`);
  }
  if (plain === 'plain') {
    if (readFileSync(second, 'utf8').includes('[%')) fail(`${second}: a command in an export without line marks`);
  } else {
  // Lines keep their marks; a sample without marks numbers them in order.
  const sampleMarks = sample.map((s) => s.mark);
  const anyMark = sampleMarks.some((m) => m !== undefined);
  let next = 1;
  exported.forEach((e, i) => {
    if (anyMark) {
      if (e.mark !== sampleMarks[i]) fail(`${second}: node ${i} (${e.uci}) marked ${e.mark}, sample ${sampleMarks[i]}`);
    } else if (e.mark !== undefined) {
      if (e.mark !== next) fail(`${second}: node ${i} (${e.uci}) marked ${e.mark}, expected line ${next}`);
      next++;
    }
  });
  }
} else if (mode === 'tree') {
  const exported = flatten(first, firstGame(first), true);
  checkLayout(first);
  const want = [{ depth: 0, uci: '' }].concat(
    readFileSync(second, 'utf8')
      .split('\n')
      .filter((l) => l.trim() !== '')
      .map((l) => {
        const [depth, uci] = l.trim().split(/\s+/);
        return { depth: Number(depth), uci };
      }),
  );
  compareNodes(`${first} against ${second}`, exported, want, false);
} else {
  console.error('usage: chessops_check.mjs pair SAMPLE EXPORTED | tree EXPORTED EXPECTED');
  process.exit(2);
}

for (const f of failures) console.error(`FAIL ${f}`);
if (failures.length > 0) process.exit(1);
console.log(`ok ${mode} ${first}${second ? ` ${second}` : ''}`);
