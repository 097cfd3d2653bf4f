// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the page on the device: after one visit it opens and works without a network. Every
// file is asked of the network first, so that a new version is taken as soon as it is there,
// and answered from the kept copy when the network cannot be reached.
'use strict';

const Kept = 'veltrum-page';
const Files = ['./', 'index.html', 'page.js', 'page.css', 'veltrum.js', 'veltrum.wasm',
  'Trees.dat', 'Veltrum.TXT', 'oak.png', 'beech.png', 'plane.png', 'manifest.webmanifest',
  'veltrum.svg', 'veltrum-128.png', 'veltrum-256.png'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(Kept).then(cache => cache.addAll(Files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(fetch(request).then(response => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(Kept).then(cache => cache.put(request, copy)));
    }
    return response;
  }).catch(() => caches.match(request, {ignoreSearch: true}).then(kept => kept || Response.error())));
});
