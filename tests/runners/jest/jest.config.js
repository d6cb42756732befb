module.exports = { testEnvironment: 'node', testMatch: ['<rootDir>/*.test.js'], testTimeout: 60000 };
