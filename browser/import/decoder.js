// The import's video decoder, a worker beside the import worker: the demuxer (mediabunny,
// from npm) reads the packets of the video track and the browser's VideoDecoder decodes
// them here, on a thread of their own, while the import worker scales the frames it is
// handed. The page gives it {port}, the import worker's end of which carries everything
// else. In: {file, from, segment} (see decode), then {go: waiting} (how many frames may be
// handed over and not yet given back), {ack} for each frame looked at, and {stop} when no
// more are wanted. Out: {fallback: why} where the demuxer or the decoder cannot take the
// file, or {info}; then {frame} (transferred) for each frame decoded, in the order shown,
// and {done: {unreadable, failed, next}} at the end. (A worker of the import worker's own
// would be simpler, but a worker started by a worker under the page's service worker
// brings the whole tab down.)
"use strict";
importScripts("mediabunny.js");
const Mb = self.Mediabunny;

// Chunks given to the decoder and not yet decoded, at most: enough to keep it busy.
const QUEUED = 8;

let wake = null;
function rouse() {
  if (wake) {
    const w = wake;
    wake = null;
    w();
  }
}
let allowed = 0;  // frames that may be handed over and not given back
let go = null;
let stopped = false;
let port = null;

function heard(event) {
  const a = event.data;
  if (a.file) {
    stopped = false;
    allowed = 0;
    decode(a.file, a.from, a.segment);
  } else if (a.go !== undefined) {
    allowed = a.go;
    if (go) go();
  } else if (a.ack) {
    ++allowed;
    rouse();
  } else if (a.stop) {
    stopped = true;
    if (go) go();
    rouse();
  }
}
self.onmessage = function (event) {
  port = event.data.port;
  port.onmessage = heard;
};

// A file up to this size is read whole; a larger one piece by piece, with few pieces kept
// (each piece read, and each packet that spans two, is left to the collector).
const READ_WHOLE = 4 << 20;
const KEPT = 2 << 20;

// The packet at `time` seconds when it is a key packet (its data says so, not only the file),
// else null.
async function keyPacketAt(sink, time) {
  const packet = await sink.getKeyPacket(time, {verifyKeyPackets: true});
  return packet && packet.timestamp === time ? packet : null;
}

// Decodes the video in `file` from its start or, given `from`, from its key packet at `from`
// seconds on. Given `segment`, it stops at the first key packet after that many bytes were
// decoded, which {done: {next}} names, so that a fresh worker can take over there: the
// memory a worker's collector lets pile up grows with the bytes it decodes.
async function decode(file, from, segment) {
  let input, track, config, sink, start;
  try {
    const source = file.size <= READ_WHOLE ? new Mb.BufferSource(await file.arrayBuffer()) : new Mb.BlobSource(file, {maxCacheSize: KEPT});
    input = new Mb.Input({source, formats: Mb.ALL_FORMATS});
    track = await input.getPrimaryVideoTrack();
    if (!track) return port.postMessage({fallback: "no video track"});
    // A turned picture (a phone's upright clip) is shown turned by the <video> element.
    if (track.rotation) return port.postMessage({fallback: "turned by " + track.rotation});
    config = await track.getDecoderConfig();
    if (!config || !(await VideoDecoder.isConfigSupported(config)).supported)
      return port.postMessage({fallback: "the decoder does not take " + (track.codec || "its codec")});
    const origin = await track.getFirstTimestamp();
    sink = new Mb.EncodedPacketSink(track);
    if (from !== undefined) {
      start = await keyPacketAt(sink, from);
      if (!start) return port.postMessage({fallback: "no key packet at " + from + " s"});
    }
    // A file cut short has no last packet where its index says: its length is then the
    // one it declares.
    let end = await track.computeDuration();
    if (!(end > origin)) end = (await input.getDurationFromMetadata().catch(() => null)) || 0;
    const duration = Math.max(0, end - origin);
    await new Promise((resolve) => {
      go = () => {
        go = null;
        resolve();
      };
      port.postMessage({info: {codedWidth: track.codedWidth, codedHeight: track.codedHeight, origin, duration}});
    });
  } catch (error) {
    return port.postMessage({fallback: "the demuxer does not take it: " + error.message});
  }
  if (stopped) {
    input.dispose();
    return;
  }

  let failed = null, unreadable = false, read = false, flushed = false, fed = 0, next = undefined;
  // Frames from here on are not handed over: the file is cut short and the frames shown
  // from here on were never in it whole.
  let cutAt = Infinity;
  const packetTimes = [];  // [timestamp, duration] of every packet given to the decoder, in seconds
  const first = start ? start.microsecondTimestamp : -Infinity;
  const decoder = new VideoDecoder({
    output: (frame) => {
      // Frames before the key packet started at were the worker's before this one.
      if (stopped || frame.timestamp < first || frame.timestamp / 1e6 >= cutAt - 1e-6) {
        frame.close();
        return;
      }
      --allowed;
      port.postMessage({frame}, [frame]);
    },
    error: (error) => { failed = String(error && error.message || error); rouse(); },
  });
  decoder.ondequeue = rouse;
  decoder.configure(config);
  const packets = sink.packets(start);
  const flush = () => {
    read = true;
    decoder.flush().then(() => { flushed = true; rouse(); }, (error) => { failed = failed || String(error); rouse(); });
  };
  while (!failed && !stopped && !(read && flushed)) {
    if (!read && decoder.decodeQueueSize < QUEUED && allowed - decoder.decodeQueueSize > 0) {
      let packet;
      try {
        packet = await packets.next();
      } catch (error) {
        // A damaged tail: the frames before it stand.
        unreadable = true;
        flush();
        continue;
      }
      if (packet.done) {
        // The demuxer gives no packet whose bytes are not all in the file: a file cut short
        // just ends early, which only its declared length tells.
        const cut = await cutShort(input, track, packetTimes);
        if (cut !== null) {
          unreadable = true;
          cutAt = cut;
        }
        flush();
      } else if (segment && fed >= segment && packet.value.type === "key" && await keyPacketAt(sink, packet.value.timestamp)) {
        next = packet.value.timestamp;
        flush();
      } else {
        packetTimes.push([packet.value.timestamp, packet.value.duration]);
        try {
          decoder.decode(packet.value.toEncodedVideoChunk());
          fed += packet.value.byteLength;
        } catch (error) {
          failed = String(error.message || error);
        }
      }
      continue;
    }
    await new Promise((resolve) => { wake = resolve; });
  }
  if (decoder.state !== "closed") decoder.close();
  input.dispose();
  if (!stopped) port.postMessage({done: {unreadable, failed, next: failed || unreadable ? undefined : next}});
}

// Where the frames of a file cut short stop being whole, or null when nothing is missing:
// its packets (`read`, [timestamp, duration] in seconds) end before the length the file
// declares and no other track of it reaches that length either. A file that declares no
// length is taken as it is. The frames kept are those shown before the first gap in the
// packets read: a frame after a gap stands where others are missing.
async function cutShort(input, video, read) {
  if (!read.length) return null;
  let declared = null;
  try {
    declared = await input.getDurationFromMetadata();
  } catch (error) {
    return null;
  }
  if (!(declared > 0)) return null;
  const shown = read.slice().sort((a, b) => a[0] - b[0]);
  let reached = 0, step = 0;
  for (const [t, d] of shown) {
    reached = Math.max(reached, t + d);
    step = Math.max(step, d);
  }
  // Half a frame of slack: containers round their declared length.
  const slack = Math.max(1e-3, step / 2);
  if (reached >= declared - slack) return null;
  // Another track (a sound track that runs on past the picture) may say where the file ends.
  for (const track of await input.getTracks()) {
    if (track.id === video.id) continue;
    try {
      if ((await track.computeDuration()) >= declared - slack) return null;
    } catch (error) {
      // a track that cannot be read says nothing of the file's length
    }
  }
  let end = shown[0][0] + shown[0][1];
  for (const [t, d] of shown.slice(1)) {
    if (t > end + 0.5 * Math.max(d, 1e-3)) break;
    end = Math.max(end, t + d);
  }
  return end;
}
